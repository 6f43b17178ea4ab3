// The C++ runtime's own throw helpers (a position past the end, a length beyond the maximum, a
// null string), for setup.exe. The runtime's versions throw the standard logic and runtime
// errors, which keep their text in the old copy-on-write string; defining every helper here keeps
// that string, and the standard exception family with it, out of the launcher (about 50 KB).
// Nothing in the launcher catches those types by name: its guards catch std::exception and keep
// what() for the debugger, so these throw a std::exception of their own with the same text. The
// helpers for std::bad_alloc and its kin throw the standard types as before.
#include <bits/functexcept.h>

#include <cstdarg>
#include <cstddef>
#include <exception>
#include <new>
#include <typeinfo>

namespace {

// The runtime's fault, with its text in a fixed buffer: building it allocates nothing, and a
// copy cannot throw, as for the standard exceptions.
class RuntimeFault : public std::exception {
 public:
  explicit RuntimeFault(const char* text) noexcept { Append(text); }

  const char* what() const noexcept override { return text_; }

  void Append(const char* text) noexcept {
    while (text != nullptr && *text != '\0' && length_ + 1 < sizeof text_)
      text_[length_++] = *text++;
    text_[length_] = '\0';
  }

  void Append(std::size_t number) noexcept {
    char digits[24];
    char* first = digits + sizeof digits;
    *--first = '\0';
    do {
      *--first = static_cast<char>('0' + number % 10);
      number /= 10;
    } while (number != 0);
    Append(first);
  }

  void AppendChar(char c) noexcept {
    const char text[2] = {c, '\0'};
    Append(text);
  }

 private:
  char text_[256] = {};
  std::size_t length_ = 0;
};

[[noreturn]] void Raise(const char* text) {
  throw RuntimeFault(text);
}

}  // namespace

namespace std {

void __throw_bad_exception() {
  throw std::bad_exception();
}
void __throw_bad_alloc() {
  throw std::bad_alloc();
}
void __throw_bad_array_new_length() {
  throw std::bad_array_new_length();
}
void __throw_bad_cast() {
  throw std::bad_cast();
}
void __throw_bad_typeid() {
  throw std::bad_typeid();
}

void __throw_logic_error(const char* text) {
  Raise(text);
}
void __throw_domain_error(const char* text) {
  Raise(text);
}
void __throw_invalid_argument(const char* text) {
  Raise(text);
}
void __throw_length_error(const char* text) {
  Raise(text);
}
void __throw_out_of_range(const char* text) {
  Raise(text);
}
void __throw_runtime_error(const char* text) {
  Raise(text);
}
void __throw_range_error(const char* text) {
  Raise(text);
}
void __throw_overflow_error(const char* text) {
  Raise(text);
}
void __throw_underflow_error(const char* text) {
  Raise(text);
}

// The runtime's formats use %s, %zu and %% only.
void __throw_out_of_range_fmt(const char* format, ...) {
  RuntimeFault fault("");
  va_list values;
  va_start(values, format);
  for (const char* at = format; *at != '\0'; ++at) {
    if (at[0] == '%' && at[1] == 's') {
      fault.Append(va_arg(values, const char*));
      at += 1;
    } else if (at[0] == '%' && at[1] == 'z' && at[2] == 'u') {
      fault.Append(va_arg(values, std::size_t));
      at += 2;
    } else if (at[0] == '%' && at[1] == '%') {
      fault.AppendChar('%');
      at += 1;
    } else {
      fault.AppendChar(*at);
    }
  }
  va_end(values);
  throw fault;
}

}  // namespace std
