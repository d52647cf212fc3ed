#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "card_client/card_services.h"

namespace card_client {

// The log file of the day, "cardopt" + yyyymmdd + ".log", in the host
// program's "logs" folder; raises when that folder can't be created.
std::unique_ptr<TCardLog> MakeCardLog(const std::filesystem::path& hostFolder);
// The shared card-data package processor.
std::unique_ptr<TCardPackager> MakeCardPackager();

}  // namespace card_client
