#pragma once

#include <functional>
#include <stdexcept>
#include <string>

namespace card_common {

// The one failure type of the crypto components.
class ErrorCipher : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Formats a message of the components' string table: %d and %s take the
// arguments in turn, %.2x one as two lower-case hexadecimal digits.
std::string FormatMessage(const char* pattern, std::initializer_list<std::string> arguments);

// Common base of the crypto components: a name for messages and the dotted
// object identifier of the algorithm.
class TCryptoComponent {
 public:
  using TNotifyEvent = std::function<void(TCryptoComponent& sender)>;

  virtual ~TCryptoComponent() = default;

  const std::string& Name() const { return FName; }
  void SetName(std::string name) { FName = std::move(name); }
  const std::string& ObjectID() const { return FObjectID; }
  void SetObjectID(const std::string& id);

  TNotifyEvent OnChangeOID;

 protected:
  virtual void ChangeOID();
  [[noreturn]] static void Error(const char* pattern, std::initializer_list<std::string> arguments = {});
  void Notify(const TNotifyEvent& event) {
    if (event) event(*this);
  }

 private:
  std::string FName;
  std::string FObjectID;
};

}  // namespace card_common
