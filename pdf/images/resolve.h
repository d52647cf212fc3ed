#pragma once

#include "pdf/reader/object.h"

namespace pdf::images {

// The object at the end of a chain of references, followed at most 16 deep;
// nullptr for null, and for a chain that doesn't end there (a cycle).
inline reader::TPDFObject* ResolveChain(reader::TPDFObject* object) {
  for (int i = 0; i < 16 && object != nullptr && object->Kind() == reader::TPDFKind::IndRef; ++i)
    object = reader::Resolved(object);
  return object != nullptr && object->Kind() == reader::TPDFKind::IndRef ? nullptr : object;
}

inline const reader::TPDFObject* ResolveChain(const reader::TPDFObject* object) {
  return ResolveChain(const_cast<reader::TPDFObject*>(object));
}

}  // namespace pdf::images
