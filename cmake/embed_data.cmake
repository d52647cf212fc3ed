# Embeds a data file in a target as read-only bytes, by the assembler's
# .incbin, so that tables and fonts ship inside the DLL without pages of
# generated source. The target then includes "embedded/<symbol>.h", which
# declares std::span<const std::uint8_t> embedded::<symbol>().

function(embed_data target symbol file)
  get_filename_component(file "${file}" ABSOLUTE)
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/embedded_include/embedded")
  set(header "${dir}/${symbol}.h")
  set(source "${CMAKE_CURRENT_BINARY_DIR}/embedded_${symbol}.cpp")
  file(WRITE "${header}.new" "#pragma once\n#include <cstdint>\n#include <span>\nnamespace embedded {\nstd::span<const std::uint8_t> ${symbol}();\n}\n")
  file(WRITE "${source}.new" "#include \"embedded/${symbol}.h\"
#ifdef _WIN32
// COFF's assembler has no section stack; the compiler expects .text after.
#define VAT_EMBED_SECTION \".section .rdata,\\\"dr\\\"\\n\"
#define VAT_EMBED_RESTORE \".text\\n\"
#else
#define VAT_EMBED_SECTION \".pushsection .rodata\\n\"
#define VAT_EMBED_RESTORE \".popsection\\n\"
#endif
asm(VAT_EMBED_SECTION
    \".balign 16\\n\"
    \"vat_embed_${symbol}_begin:\\n\"
    \".incbin \\\"${file}\\\"\\n\"
    \"vat_embed_${symbol}_end:\\n\"
    \".byte 0\\n\"
    VAT_EMBED_RESTORE);
extern \"C\" const std::uint8_t vat_embed_${symbol}_begin[] asm(\"vat_embed_${symbol}_begin\");
extern \"C\" const std::uint8_t vat_embed_${symbol}_end[] asm(\"vat_embed_${symbol}_end\");
namespace embedded {
std::span<const std::uint8_t> ${symbol}() {
  return {vat_embed_${symbol}_begin, static_cast<std::size_t>(vat_embed_${symbol}_end - vat_embed_${symbol}_begin)};
}
}  // namespace embedded
")
  file(COPY_FILE "${header}.new" "${header}" ONLY_IF_DIFFERENT)
  file(COPY_FILE "${source}.new" "${source}" ONLY_IF_DIFFERENT)
  file(REMOVE "${header}.new" "${source}.new")
  target_sources(${target} PRIVATE "${source}")
  set_source_files_properties("${source}" PROPERTIES OBJECT_DEPENDS "${file}")
  target_include_directories(${target} PUBLIC "${CMAKE_CURRENT_BINARY_DIR}/embedded_include")
endfunction()
