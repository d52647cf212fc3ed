#pragma once

#include <string>
#include <string_view>

namespace pdf::images {

// PDF's RunLengthDecode: a length byte below 128 copies that many bytes
// plus one, 128 ends the data, one above 128 repeats the next byte 257 - n
// times. Runs cut by the end of the data keep what is there.
std::string RunLengthDecodeText(std::string_view data);

}  // namespace pdf::images
