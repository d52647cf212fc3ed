// The QR decoder library fills a process-wide table of character sets once
// and never frees it; fuzz targets that reach the decoder are told so.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:zxing::common::CharacterSetECI::addCharacterSet\n";
}
