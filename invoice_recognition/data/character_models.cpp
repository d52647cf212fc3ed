#include "invoice_recognition/data/character_models.h"

#include "embedded/amount_model.h"
#include "embedded/cipher_model.h"
#include "embedded/date_model.h"
#include "embedded/mark_model.h"
#include "embedded/number_model.h"
#include "embedded/status_model.h"
#include "embedded/tax_id_model.h"

namespace invoice_recognition {

std::span<const std::uint8_t> StatusModel() { return embedded::status_model(); }
std::span<const std::uint8_t> MarkModel() { return embedded::mark_model(); }
std::span<const std::uint8_t> TaxIdModel() { return embedded::tax_id_model(); }
std::span<const std::uint8_t> AmountModel() { return embedded::amount_model(); }
std::span<const std::uint8_t> NumberModel() { return embedded::number_model(); }
std::span<const std::uint8_t> DateModel() { return embedded::date_model(); }
std::span<const std::uint8_t> CipherModel() { return embedded::cipher_model(); }

}  // namespace invoice_recognition
