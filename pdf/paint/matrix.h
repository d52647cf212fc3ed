#pragma once

namespace pdf::paint {

// An affine map in PDF's row-vector convention: (x, y) goes to
// (a·x + c·y + e, b·x + d·y + f).
struct TPDFMatrix {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

struct TPDFPoint {
  double x = 0, y = 0;
};

inline constexpr TPDFMatrix kIdentityMatrix{};

// first × second: the map that applies first, then second. The result is
// computed before it is stored, so it may alias either operand.
inline void MultiplyMatrix(TPDFMatrix& result, const TPDFMatrix& first, const TPDFMatrix& second) {
  TPDFMatrix product;
  product.a = first.a * second.a + first.b * second.c;
  product.b = first.a * second.b + first.b * second.d;
  product.c = first.c * second.a + first.d * second.c;
  product.d = first.c * second.b + first.d * second.d;
  product.e = first.e * second.a + first.f * second.c + second.e;
  product.f = first.e * second.b + first.f * second.d + second.f;
  result = product;
}

inline TPDFMatrix Multiply(const TPDFMatrix& first, const TPDFMatrix& second) {
  TPDFMatrix result;
  MultiplyMatrix(result, first, second);
  return result;
}

inline TPDFPoint TransformPoint(const TPDFMatrix& m, TPDFPoint p) {
  return {m.a * p.x + m.c * p.y + m.e, m.b * p.x + m.d * p.y + m.f};
}

}  // namespace pdf::paint
