/*
 * Turns layout text into a tree of LayoutObject values in one pass. The Lexer cuts the text into
 * tokens on demand and counts lines; the Parser holds one token of lookahead and descends
 * recursively, one call of Object for each nested body. Nothing is recovered after a fault: the
 * first one raises LayoutError with its line. Names of classes and properties are not checked
 * here, only their form.
 */
#include "ui/LayoutText.h"

#include <cstddef>
#include <set>

#include "base/Utf8.h"

namespace ui {

LayoutError::LayoutError(int line, const std::string& message)
    : cv::Failure("layout line " + std::to_string(line) + ": " + message), line_(line) {}

namespace {

enum class TokenKind {
  kIdentifier,
  kInteger,
  kString,
  kOpenBrace,
  kCloseBrace,
  kEquals,
  kOpenBracket,
  kCloseBracket,
  kComma,
  kEnd
};

// The default kind is kEnd, so a token returned untouched means that the text is used up.
struct Token {
  TokenKind kind = TokenKind::kEnd;
  std::string text;  // identifier, or string contents after escapes
  std::int64_t integer = 0;
  int line = 1;
};

// Plain ASCII comparisons, independent of the locale; other UTF-8 bytes are accepted only inside
// strings and comments.
bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsHexDigit(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Well-formed UTF-8 only: the window layer converts strings to UTF-16, and a stray byte would
// silently turn into a replacement character on screen.
bool IsValidUtf8(std::string_view s) {
  std::u32string characters;
  return cv::DecodeUtf8(s, characters);
}

class Lexer {
 public:
  explicit Lexer(std::string_view text) : text_(text) {}

  Token Next() {
    SkipBlanksAndComments();
    Token token;
    // Taken after the blanks are skipped, so an error names the line on which the token starts.
    token.line = line_;
    if (pos_ >= text_.size()) return token;
    const char c = text_[pos_];
    switch (c) {
      case '{':
        return Single(token, TokenKind::kOpenBrace);
      case '}':
        return Single(token, TokenKind::kCloseBrace);
      case '=':
        return Single(token, TokenKind::kEquals);
      case '[':
        return Single(token, TokenKind::kOpenBracket);
      case ']':
        return Single(token, TokenKind::kCloseBracket);
      case ',':
        return Single(token, TokenKind::kComma);
      case '"':
        return String(token);
      default:
        break;
    }
    if (c == '-' || IsDigit(c)) return Integer(token);
    if (IsLetter(c)) {
      const std::size_t start = pos_;
      // Digits and dots may follow the first letter, which makes Font.Style a single identifier.
      while (pos_ < text_.size() &&
             (IsLetter(text_[pos_]) || IsDigit(text_[pos_]) || text_[pos_] == '.')) {
        ++pos_;
      }
      token.kind = TokenKind::kIdentifier;
      token.text = std::string(text_.substr(start, pos_ - start));
      return token;
    }
    throw LayoutError(line_, std::string("unexpected character '") + c + "'");
  }

 private:
  // The only place that counts lines. That is enough because no token can contain a raw line
  // break: a string that meets one is an error.
  void SkipBlanksAndComments() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '\n') {
        ++line_;
        ++pos_;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++pos_;
      } else if (c == '#') {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else {
        return;
      }
    }
  }

  Token Single(Token& token, TokenKind kind) {
    ++pos_;
    token.kind = kind;
    return token;
  }

  Token String(Token& token) {
    ++pos_;  // the opening quote
    token.kind = TokenKind::kString;
    for (;;) {
      // Reported with the string's own line; without the check for a line break, one forgotten
      // quote would swallow the lines after it.
      if (pos_ >= text_.size() || text_[pos_] == '\n') {
        throw LayoutError(token.line, "string not closed on its line");
      }
      const char c = text_[pos_++];
      if (c == '"') break;
      if (c != '\\') {
        token.text += c;
        continue;
      }
      // A backslash as the very last character yields a zero here, which ends in the unknown
      // escape error instead of a read past the text.
      const char e = pos_ < text_.size() ? text_[pos_++] : '\0';
      switch (e) {
        case '"':
          token.text += '"';
          break;
        case '\\':
          token.text += '\\';
          break;
        case 'n':
          token.text += '\n';
          break;
        case 't':
          token.text += '\t';
          break;
        default:
          throw LayoutError(token.line, std::string("unknown escape \\") + e);
      }
    }
    // Checked once the string is complete, since a character of several bytes is appended byte by
    // byte.
    if (!IsValidUtf8(token.text)) throw LayoutError(token.line, "string is not valid UTF-8");
    return token;
  }

  Token Integer(Token& token) {
    const std::size_t start = pos_;
    const bool negative = text_[pos_] == '-';
    if (negative) ++pos_;
    // A minus rules out hex: -0x10 is read as the digit 0 followed by a letter, and so is
    // malformed.
    const bool hex = !negative && text_.substr(pos_, 2) == "0x";
    if (hex) pos_ += 2;
    const std::size_t digitsStart = pos_;
    std::uint64_t magnitude = 0;
    while (pos_ < text_.size() && (hex ? IsHexDigit(text_[pos_]) : IsDigit(text_[pos_]))) {
      const char d = text_[pos_++];
      // Setting bit 0x20 turns an upper-case letter into lower case, so B and b both give 'b' -
      // 'a' + 10 = 11.
      const int digit = IsDigit(d) ? d - '0' : (d | 0x20) - 'a' + 10;
      magnitude = magnitude * (hex ? 16 : 10) + static_cast<unsigned>(digit);
      // Stop growing once out of range; the check below reports it.
      if (magnitude > 0xFFFFFFFFull) magnitude = 0x100000000ull;
    }
    const std::string written(text_.substr(start, pos_ - start));
    // Catches a minus or 0x without digits, and a number that runs into a letter, such as 12ab,
    // which would otherwise split into two tokens.
    if (pos_ == digitsStart ||
        (pos_ < text_.size() && (IsLetter(text_[pos_]) || IsDigit(text_[pos_])))) {
      throw LayoutError(token.line, "malformed number '" + written + "...'");
    }
    // The negative limit is one larger than the positive one: -2147483648 is accepted, 2147483648
    // is not. Hex may use all 32 bits.
    const std::uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    if (magnitude > limit) throw LayoutError(token.line, "number out of range: " + written);
    token.kind = TokenKind::kInteger;
    // The sign is applied in 64 bits, where the magnitude 0x80000000 can be negated without
    // overflow.
    token.integer =
        negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    return token;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

const char* Describe(TokenKind kind) {
  switch (kind) {
    case TokenKind::kIdentifier:
      return "a name";
    case TokenKind::kInteger:
      return "a number";
    case TokenKind::kString:
      return "a string";
    case TokenKind::kOpenBrace:
      return "'{'";
    case TokenKind::kCloseBrace:
      return "'}'";
    case TokenKind::kEquals:
      return "'='";
    case TokenKind::kOpenBracket:
      return "'['";
    case TokenKind::kCloseBracket:
      return "']'";
    case TokenKind::kComma:
      return "','";
    case TokenKind::kEnd:
      return "the end of the layout";
  }
  return "?";
}

class Parser {
 public:
  // Reading the first token here sets up the rule the other methods rely on: current_ is the next
  // token not yet consumed.
  explicit Parser(std::string_view text) : lexer_(text) { Advance(); }

  LayoutObject Layout() {
    Token className = Expect(TokenKind::kIdentifier, "a class name");
    LayoutObject root = Object(className);
    if (current_.kind != TokenKind::kEnd) {
      throw LayoutError(current_.line, std::string("found ") + Describe(current_.kind) +
                                           " after the layout's object");
    }
    return root;
  }

 private:
  void Advance() { current_ = lexer_.Next(); }

  // Checks the current token, steps past it and returns a copy, because Advance overwrites
  // current_. The text in what only serves the error message.
  Token Expect(TokenKind kind, const char* what) {
    if (current_.kind != kind) {
      throw LayoutError(current_.line,
                        std::string("expected ") + what + ", found " + Describe(current_.kind));
    }
    Token token = current_;
    Advance();
    return token;
  }

  // The class name has been read; the object's name and body follow.
  LayoutObject Object(const Token& className) {
    LayoutObject object;
    object.className = className.text;
    object.line = className.line;
    object.name = Expect(TokenKind::kIdentifier, "an object name").text;
    Expect(TokenKind::kOpenBrace, "'{'");
    std::set<std::string> childNames;
    // Runs until the brace that closes this object; a nested Object call consumes its own closing
    // brace, so the one seen here belongs to this level.
    while (current_.kind != TokenKind::kCloseBrace) {
      if (current_.kind == TokenKind::kEnd) {
        throw LayoutError(current_.line, "'" + object.name + "' is not closed by '}'");
      }
      Token first = Expect(TokenKind::kIdentifier, "a property or a part");
      // The token after the first name decides: in "Left = 58" the equals sign makes a property,
      // in "TLabel Label1 {" the second name makes a part.
      if (current_.kind == TokenKind::kEquals) {
        Advance();
        object.properties.push_back({first.text, Value(), first.line});
      } else if (current_.kind == TokenKind::kIdentifier) {
        LayoutObject child = Object(first);
        // The set belongs to this one object, so parts of different objects may share a name.
        // Repeated properties are not refused; both are kept in order.
        if (!childNames.insert(child.name).second) {
          throw LayoutError(child.line, "a second part named '" + child.name + "'");
        }
        object.children.push_back(std::move(child));
      } else {
        throw LayoutError(current_.line, "expected '=' or a part name after '" + first.text +
                                             "', found " + Describe(current_.kind));
      }
    }
    Advance();
    return object;
  }

  LayoutValue Value() {
    LayoutValue value;
    switch (current_.kind) {
      case TokenKind::kInteger:
        value.kind = LayoutValue::Kind::kInteger;
        value.integer = current_.integer;
        break;
      case TokenKind::kString:
        value.kind = LayoutValue::Kind::kString;
        value.text = current_.text;
        break;
      case TokenKind::kIdentifier:
        value.kind = LayoutValue::Kind::kIdentifier;
        value.text = current_.text;
        break;
      case TokenKind::kOpenBracket:
        value.kind = LayoutValue::Kind::kSet;
        Advance();
        while (current_.kind != TokenKind::kCloseBracket) {
          // A comma is required before every member but the first. An empty set [] is therefore
          // valid, while [fsBold,] fails because a name must follow the comma.
          if (!value.items.empty()) Expect(TokenKind::kComma, "',' or ']'");
          value.items.push_back(Expect(TokenKind::kIdentifier, "a set member").text);
        }
        break;
      default:
        throw LayoutError(current_.line,
                          std::string("expected a value, found ") + Describe(current_.kind));
    }
    // Each case leaves current_ on the value's last token, the closing bracket for a set, and this
    // steps past it.
    Advance();
    return value;
  }

  Lexer lexer_;
  Token current_;
};

}  // namespace

// The text need only live for this call, as the returned tree holds its own strings.
LayoutObject ParseLayout(std::string_view text) {
  return Parser(text).Layout();
}

}  // namespace ui
