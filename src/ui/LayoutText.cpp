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

struct Token {
  TokenKind Kind = TokenKind::kEnd;
  std::string Text;  // identifier, or string contents after escapes
  std::int64_t Integer = 0;
  int Line = 1;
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
    token.Line = line_;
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
      while (pos_ < text_.size() &&
             (IsLetter(text_[pos_]) || IsDigit(text_[pos_]) || text_[pos_] == '.')) {
        ++pos_;
      }
      token.Kind = TokenKind::kIdentifier;
      token.Text = std::string(text_.substr(start, pos_ - start));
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
    token.Kind = kind;
    return token;
  }

  Token String(Token& token) {
    ++pos_;  // the opening quote
    token.Kind = TokenKind::kString;
    for (;;) {
      if (pos_ >= text_.size() || text_[pos_] == '\n') {
        throw LayoutError(token.Line, "string not closed on its line");
      }
      const char c = text_[pos_++];
      if (c == '"') break;
      if (c != '\\') {
        token.Text += c;
        continue;
      }
      const char e = pos_ < text_.size() ? text_[pos_++] : '\0';
      switch (e) {
        case '"':
          token.Text += '"';
          break;
        case '\\':
          token.Text += '\\';
          break;
        case 'n':
          token.Text += '\n';
          break;
        case 't':
          token.Text += '\t';
          break;
        default:
          throw LayoutError(token.Line, std::string("unknown escape \\") + e);
      }
    }
    if (!IsValidUtf8(token.Text)) throw LayoutError(token.Line, "string is not valid UTF-8");
    return token;
  }

  Token Integer(Token& token) {
    const std::size_t start = pos_;
    const bool negative = text_[pos_] == '-';
    if (negative) ++pos_;
    const bool hex = !negative && text_.substr(pos_, 2) == "0x";
    if (hex) pos_ += 2;
    const std::size_t digitsStart = pos_;
    std::uint64_t magnitude = 0;
    while (pos_ < text_.size() && (hex ? IsHexDigit(text_[pos_]) : IsDigit(text_[pos_]))) {
      const char d = text_[pos_++];
      const int digit = IsDigit(d) ? d - '0' : (d | 0x20) - 'a' + 10;
      magnitude = magnitude * (hex ? 16 : 10) + static_cast<unsigned>(digit);
      // Stop growing once out of range; the check below reports it.
      if (magnitude > 0xFFFFFFFFull) magnitude = 0x100000000ull;
    }
    const std::string written(text_.substr(start, pos_ - start));
    if (pos_ == digitsStart ||
        (pos_ < text_.size() && (IsLetter(text_[pos_]) || IsDigit(text_[pos_])))) {
      throw LayoutError(token.Line, "malformed number '" + written + "...'");
    }
    const std::uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    if (magnitude > limit) throw LayoutError(token.Line, "number out of range: " + written);
    token.Kind = TokenKind::kInteger;
    token.Integer =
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
    if (current_.Kind != TokenKind::kEnd) {
      throw LayoutError(current_.Line, std::string("found ") + Describe(current_.Kind) +
                                           " after the layout's object");
    }
    return root;
  }

 private:
  void Advance() { current_ = lexer_.Next(); }

  Token Expect(TokenKind kind, const char* what) {
    if (current_.Kind != kind) {
      throw LayoutError(current_.Line,
                        std::string("expected ") + what + ", found " + Describe(current_.Kind));
    }
    Token token = current_;
    Advance();
    return token;
  }

  // The class name has been read; the object's name and body follow.
  LayoutObject Object(const Token& className) {
    LayoutObject object;
    object.ClassName = className.Text;
    object.Line = className.Line;
    object.Name = Expect(TokenKind::kIdentifier, "an object name").Text;
    Expect(TokenKind::kOpenBrace, "'{'");
    std::set<std::string> childNames;
    while (current_.Kind != TokenKind::kCloseBrace) {
      if (current_.Kind == TokenKind::kEnd) {
        throw LayoutError(current_.Line, "'" + object.Name + "' is not closed by '}'");
      }
      Token first = Expect(TokenKind::kIdentifier, "a property or a part");
      if (current_.Kind == TokenKind::kEquals) {
        Advance();
        object.Properties.push_back({first.Text, Value(), first.Line});
      } else if (current_.Kind == TokenKind::kIdentifier) {
        LayoutObject child = Object(first);
        if (!childNames.insert(child.Name).second) {
          throw LayoutError(child.Line, "a second part named '" + child.Name + "'");
        }
        object.Children.push_back(std::move(child));
      } else {
        throw LayoutError(current_.Line, "expected '=' or a part name after '" + first.Text +
                                             "', found " + Describe(current_.Kind));
      }
    }
    Advance();
    return object;
  }

  LayoutValue Value() {
    LayoutValue value;
    switch (current_.Kind) {
      case TokenKind::kInteger:
        value.Kind = LayoutValue::Kind::kInteger;
        value.Integer = current_.Integer;
        break;
      case TokenKind::kString:
        value.Kind = LayoutValue::Kind::kString;
        value.Text = current_.Text;
        break;
      case TokenKind::kIdentifier:
        value.Kind = LayoutValue::Kind::kIdentifier;
        value.Text = current_.Text;
        break;
      case TokenKind::kOpenBracket:
        value.Kind = LayoutValue::Kind::kSet;
        Advance();
        while (current_.Kind != TokenKind::kCloseBracket) {
          if (!value.Items.empty()) Expect(TokenKind::kComma, "',' or ']'");
          value.Items.push_back(Expect(TokenKind::kIdentifier, "a set member").Text);
        }
        break;
      default:
        throw LayoutError(current_.Line,
                          std::string("expected a value, found ") + Describe(current_.Kind));
    }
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
