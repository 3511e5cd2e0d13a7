// UTS 46 ToASCII through the ICU that Windows 10 (1903 and later) carries as icu.dll. Its C interface is
// loaded at run time, so the program still starts where it is missing; host parsing then fails for
// names outside ASCII, and ASCII names never reach this function. The few declarations below are ICU's
// stable C interface as the DLL exports it, under its unversioned names.
#include <windows.h>

#include <cstdint>

#include "base/handle_win32.h"
#include "url/idna.h"

namespace kavri::url {
namespace {

struct UIDNA;
using UErrorCode = int;
constexpr UErrorCode kZeroError = 0;
constexpr UErrorCode kBufferOverflowError = 15;

struct UIDNAInfo {
  std::int16_t size;
  std::int8_t is_transitional_different;
  std::int8_t reserved_b3;
  std::uint32_t errors;
  std::int32_t reserved_i2;
  std::int32_t reserved_i3;
};

constexpr std::uint32_t kCheckBidi = 0x4;
constexpr std::uint32_t kCheckContextJ = 0x8;
constexpr std::uint32_t kNontransitionalToAscii = 0x10;
constexpr std::uint32_t kNontransitionalToUnicode = 0x20;

// ICU reports these even with the checks switched off: CheckHyphens and VerifyDnsLength are off for URLs.
constexpr std::uint32_t kEmptyLabel = 0x1, kLabelTooLong = 0x2, kDomainNameTooLong = 0x4,
                        kLeadingHyphen = 0x8, kTrailingHyphen = 0x10, kHyphen34 = 0x20;
constexpr std::uint32_t kIgnoredErrors =
    kEmptyLabel | kLabelTooLong | kDomainNameTooLong | kLeadingHyphen | kTrailingHyphen | kHyphen34;

using OpenUts46Fn = UIDNA*(__cdecl*)(std::uint32_t options, UErrorCode* status);
using NameToAsciiUtf8Fn = std::int32_t(__cdecl*)(const UIDNA* idna, const char* name, std::int32_t length,
                                                 char* dest, std::int32_t capacity, UIDNAInfo* info,
                                                 UErrorCode* status);
using CloseFn = void(__cdecl*)(UIDNA* idna);

template <class Fn>
Fn symbol(HMODULE module, const char* name) {
  // GetProcAddress returns a generic function pointer; the cast through void* names the real type.
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// icu.dll and one UTS 46 object, opened once and shared: the object is immutable and safe to use from
// any thread.
class Icu {
 public:
  Icu() {
    // From the system folder only, never from beside the executable or the current folder.
    module_.reset(LoadLibraryExW(L"icu.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
    if (!module_) {
      return;
    }
    const auto open = symbol<OpenUts46Fn>(module_.get(), "uidna_openUTS46");
    to_ascii_ = symbol<NameToAsciiUtf8Fn>(module_.get(), "uidna_nameToASCII_UTF8");
    close_ = symbol<CloseFn>(module_.get(), "uidna_close");
    if (open == nullptr || to_ascii_ == nullptr || close_ == nullptr) {
      return;
    }
    UErrorCode status = kZeroError;
    UIDNA* opened =
        open(kCheckBidi | kCheckContextJ | kNontransitionalToAscii | kNontransitionalToUnicode, &status);
    if (status <= kZeroError) {
      idna_ = opened;
    }
  }
  ~Icu() {
    // Before the library goes, with the member that holds it.
    if (idna_ != nullptr) {
      close_(idna_);
    }
  }
  Icu(const Icu&) = delete;
  Icu& operator=(const Icu&) = delete;

  std::optional<std::string> to_ascii(std::string_view domain_utf8) const {
    if (idna_ == nullptr || domain_utf8.size() > 0x7FFFFFF) {
      return std::nullopt;
    }
    const auto length = static_cast<std::int32_t>(domain_utf8.size());
    std::string out(domain_utf8.size() * 4 + 16, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
      UErrorCode status = kZeroError;
      UIDNAInfo info{sizeof(UIDNAInfo), 0, 0, 0, 0, 0};
      const std::int32_t written = to_ascii_(idna_, domain_utf8.data(), length, out.data(),
                                             static_cast<std::int32_t>(out.size()), &info, &status);
      if (status == kBufferOverflowError) {
        out.resize(static_cast<std::size_t>(written));
        continue;
      }
      if (status > kZeroError || (info.errors & ~kIgnoredErrors) != 0) {
        return std::nullopt;
      }
      out.resize(static_cast<std::size_t>(written));
      return out;
    }
    return std::nullopt;
  }

 private:
  Handle<HMODULE, FreeLibrary> module_;
  NameToAsciiUtf8Fn to_ascii_ = nullptr;
  CloseFn close_ = nullptr;
  UIDNA* idna_ = nullptr;
};

}  // namespace

std::optional<std::string> uts46_to_ascii(std::string_view domain_utf8) {
  static const Icu kIcu;
  return kIcu.to_ascii(domain_utf8);
}

}  // namespace kavri::url
