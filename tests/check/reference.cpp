// The reference reading, step by step as the program's rules say, with no care for speed.
#include "reference.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

constexpr std::size_t line_room = 10000;  // the line buffer, terminator included
constexpr std::size_t wrap = 79;
constexpr std::size_t text_room = 1000000;
const char* const whitespace = " \t\n\v\f\r";

bool digit(char c) { return c >= '0' && c <= '9'; }

bool letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool has_drive(const std::string& l) { return l.size() >= 3 && letter(l[0]) && l[1] == ':' && (l[2] == '/' || l[2] == '\\'); }

// Whether l from at on is a colon, decimal digits, a colon and a blank; sets number_end to the
// second colon.
bool number_at(const std::string& l, std::size_t at, std::size_t& number_end) {
    if (at >= l.size() || l[at] != ':') return false;
    number_end = at + 1;
    while (number_end < l.size() && digit(l[number_end])) ++number_end;
    return number_end > at + 1 && l.compare(number_end, 2, ": ") == 0;
}

// Whether a line is in the file:line form: a name without a colon (but for a drive prefix) that
// does not begin with whitespace, "[" or "...", a colon, digits, a colon and a blank. Sets the
// ends of the name and of the digits.
bool file_line_form(const std::string& l, std::size_t& name_end, std::size_t& number_end) {
    if (l.empty() || std::strchr(" \t\n\v\f\r", l[0]) != nullptr || l[0] == '[' || l.compare(0, 3, "...") == 0)
        return false;
    name_end = l.find(':', has_drive(l) ? 3 : 0);
    if (name_end == std::string::npos || name_end == 0) return false;
    return number_at(l, name_end, number_end);
}

bool anchored_file_line(const std::string& l) {
    std::size_t a = 0;
    std::size_t b = 0;
    return (l.compare(0, 2, "./") == 0 || l.compare(0, 3, "../") == 0 || has_drive(l)) && file_line_form(l, a, b);
}

// Whether a line begins with a Lua chunk name, "[name]" or "..." and the end of a shortened source
// name, and a line number.
bool lua_form(const std::string& l) {
    std::size_t end = std::string::npos;
    if (!l.empty() && l[0] == '[') {
        const std::size_t close = l.find_first_of("]\n");
        if (close != std::string::npos && l[close] == ']') end = close + 1;
    } else if (l.compare(0, 3, "...") == 0) {
        end = l.find(':', 3);
        if (end == 3) end = std::string::npos;
    }
    std::size_t number_end = 0;
    return end != std::string::npos && number_at(l, end, number_end);
}

// Whether a line begins as XeTeX tells that its output driver failed: "Error ", digits and
// " (driver return code) generating output;".
bool driver_form(const std::string& l) {
    if (l.compare(0, 6, "Error ") != 0) return false;
    std::size_t i = 6;
    while (i < l.size() && digit(l[i])) ++i;
    return i > 6 && l.compare(i, 40, " (driver return code) generating output;") == 0;
}

enum class Engine { pdftex, luatex, xetex, eptex, euptex };

// The engine that the first line of an input names.
Engine engine_of(const char* l) {
    const std::string s = l;
    const auto begins = [&s](const char* lead) { return s.compare(0, std::strlen(lead), lead) == 0; };
    if (begins("This is Lua")) {
        std::size_t i = 11;
        while (i < s.size() && letter(s[i])) ++i;
        if (i < s.size() && s[i] == ',' && i >= 14 && s.compare(i - 3, 3, "TeX") == 0) return Engine::luatex;
    }
    if (begins("This is XeTeX,")) return Engine::xetex;
    if (begins("This is e-pTeX,") || begins("This is pTeX,")) return Engine::eptex;
    if (begins("This is e-upTeX,") || begins("This is upTeX,")) return Engine::euptex;
    return Engine::pdftex;
}

// The bytes of the UTF-8 character that begins with b, 0 for a byte that begins none or for no
// byte at all (-1).
std::size_t char_bytes(int b) {
    if (b < 0xc0) return 0;
    return b < 0xe0 ? 2 : b < 0xf0 ? 3 : 4;
}

// Whether the engine continues the piece on the next physical line, whose first byte is next
// (-1 when there is none), in a logical line that begins with first.
bool full_piece(Engine e, const std::string& piece, char first, int next) {
    const std::size_t n = piece.size();
    const std::size_t k = char_bytes(next);
    std::size_t chars = 0;
    std::size_t columns = 0;
    for (const char c : piece) {
        const auto b = static_cast<unsigned char>(c);
        chars += b < 0x80 || b >= 0xc0 ? 1 : 0;
        columns += b < 0x80 ? 1 : b >= 0xc0 ? 2 : 0;
    }
    switch (e) {
    case Engine::pdftex: return n == wrap;
    case Engine::luatex: return n == wrap || (n == wrap + 1 && first != ' ') || (n < wrap && k > 0 && n + k >= wrap);
    case Engine::xetex: return chars == wrap;
    case Engine::eptex: return columns == wrap || (columns == wrap - 1 && k > 0);
    case Engine::euptex: return n == wrap || (n < wrap && k > 0 && n + k > wrap);
    }
    return false;
}

// The physical lines of an input as the line-reading call sees them in text mode, where each
// CR LF pair reads as a single LF.
class Physical {
public:
    explicit Physical(const std::string& input) {
        for (std::size_t i = 0; i < input.size(); ++i)
            if (!(input[i] == '\r' && i + 1 < input.size() && input[i + 1] == '\n')) bytes_ += input[i];
    }

    // Reads into buf at pos as the line-reading call does with room - pos bytes of room: up to
    // and including a LF, or until the room is full. False when nothing is left.
    bool read(std::vector<char>& buf, std::size_t pos) {
        if (at_ == bytes_.size()) return false;
        std::size_t n = 0;
        while (n + 1 < line_room - pos && at_ < bytes_.size()) {
            const char c = bytes_[at_++];
            buf[pos + n++] = c;
            if (c == '\n') break;
        }
        buf[pos + n] = '\0';
        return true;
    }

    // Whether what is left begins with "!", with "l." and a digit, or with a line in the file:line
    // form whose name begins with "./", "../" or a drive, as a physical line of its own would be
    // read.
    bool at_own_line() const {
        const std::string rest = bytes_.substr(at_, 3);
        if ((!rest.empty() && rest[0] == '!') || (rest.size() == 3 && rest[0] == 'l' && rest[1] == '.' && digit(rest[2])))
            return true;
        const std::string l = bytes_.substr(at_, std::min(bytes_.find('\n', at_), at_ + line_room - 1) - at_);
        // Its text, as it would be read, ends at a zero byte.
        return anchored_file_line(l.substr(0, l.find('\0')));
    }

    // The first byte of what is left, or -1 at the end.
    int next_byte() const { return at_ < bytes_.size() ? static_cast<unsigned char>(bytes_[at_]) : -1; }

    // The text of the next physical line as a piece read with room bytes of room would hold it:
    // up to its LF or the room, and to a zero byte.
    std::string next_text(std::size_t room) const {
        std::string l = bytes_.substr(at_, std::min(bytes_.find('\n', at_), at_ + room) - at_);
        return l.substr(0, l.find('\0'));
    }

    bool at_end() const { return at_ == bytes_.size(); }

private:
    std::string bytes_;
    std::size_t at_ = 0;
};

// Reads one physical line at pos and removes one line end from the whole string; false at the end.
bool sub_line(Physical& in, std::vector<char>& buf, std::size_t pos) {
    if (!in.read(buf, pos)) return false;
    const std::size_t len = std::strlen(buf.data());
    if (len > 0 && (buf[len - 1] == '\n' || buf[len - 1] == '\r')) buf[len - 1] = '\0';
    return true;
}

void drop_first_of_two_blanks(std::vector<char>& buf, std::size_t pos) {
    if (buf[pos] == ' ' && buf[pos + 1] == ' ') std::memmove(&buf[pos], &buf[pos + 1], std::strlen(&buf[pos + 1]) + 1);
}

// Whether the first piece of a line that begins with "(" ends inside a file name that TeX broke,
// the next physical line being next (absent at the end of the input): the text after the piece's
// last "(" holds a "/" or "\\" and no whitespace, ")" or double quote; the next line is not
// empty and begins with neither whitespace nor a parenthesis; and that text, then the next line up
// to its first whitespace or parenthesis, makes a name whose last component ends in a dot and 1 to
// 8 lower-case ASCII letters or digits.
bool broken_name(const std::string& piece, const std::string& next, bool has_next) {
    const std::string tail = piece.substr(piece.rfind('(') + 1);
    if (tail.find_first_of(" \t\n\v\f\r)\"") != std::string::npos || tail.find_first_of("/\\") == std::string::npos)
        return false;
    const char* const ends = " \t\n\v\f\r()";
    if (!has_next || next.empty() || std::strchr(ends, next[0]) != nullptr) return false;
    const std::string name = tail + next.substr(0, next.find_first_of(std::string(ends, 8)));
    const std::string last = name.substr(name.find_last_of("/\\") + 1);
    const std::size_t dot = last.rfind('.');
    if (dot == std::string::npos) return false;
    const std::string ext = last.substr(dot + 1);
    return !ext.empty() && ext.size() <= 8 &&
           std::all_of(ext.begin(), ext.end(), [](char c) { return (c >= 'a' && c <= 'z') || digit(c); });
}

// The next logical line, or false at the end. The first line of the input names the engine,
// whose rule says which pieces are continued.
bool logical_line(Physical& in, std::vector<char>& buf, std::string& out, int& engine) {
    if (!sub_line(in, buf, 0)) return false;
    if (engine < 0) engine = static_cast<int>(engine_of(buf.data()));
    drop_first_of_two_blanks(buf, 0);
    std::size_t at = 0;
    for (;;) {
        const std::string piece = &buf[at];
        if (!full_piece(static_cast<Engine>(engine), piece, buf[0], in.next_byte())) break;
        // A line that begins with "(" goes on after its first piece only inside a broken name.
        const std::size_t room = line_room - 1 - (at + piece.size());
        if (buf[0] == '(' && at == 0 && !broken_name(piece, in.next_text(room), !in.at_end())) break;
        if (in.at_own_line()) break;
        at += piece.size();
        if (!sub_line(in, buf, at)) break;
        drop_first_of_two_blanks(buf, at);
    }
    out = buf.data();
    return true;
}

bool error_line(const std::string& l) {
    std::size_t a = 0;
    std::size_t b = 0;
    return (!l.empty() && l[0] == '!') || file_line_form(l, a, b) || lua_form(l) || driver_form(l);
}

// Where a Lua error starts that follows the first ")" followed by one, in a line that is no error
// line from its start and no file:line line whose number comes before that ")"; npos for none.
std::size_t lua_after_close(const std::string& l) {
    if ((!l.empty() && l[0] == '!') || lua_form(l) || driver_form(l)) return std::string::npos;
    for (std::size_t close = l.find(')'); close != std::string::npos; close = l.find(')', close + 1)) {
        if (!lua_form(l.substr(close + 1))) continue;
        std::size_t name_end = 0;
        std::size_t number_end = 0;
        if (file_line_form(l, name_end, number_end) && name_end < close + 1) return std::string::npos;
        return close + 1;
    }
    return std::string::npos;
}

// The condensed text of the logical lines, with the warnings written on the way; false when the
// text overflows its room.
bool condense(const std::vector<std::string>& lines, std::string& text, std::string& warnings, std::size_t room) {
    bool error_seen = false;
    int skip = 0;
    for (const std::string& whole : lines) {
        if (whole.find("full \\hbox") != std::string::npos) skip = 2;
        if (skip > 0) {
            if (error_line(whole)) error_seen = true;
            --skip;
            continue;
        }
        // Before the first error line, a Lua error after a ")" starts a line of its own.
        std::string l = whole;
        const std::size_t lua = error_seen ? std::string::npos : lua_after_close(whole);
        std::size_t error_from = std::string::npos;
        if (lua != std::string::npos) {
            l.insert(lua, "\n");
            error_from = lua + 1;
        } else if (error_line(l)) {
            error_seen = true;
        }
        for (std::size_t i = 0; i <= l.size(); ++i) {
            const char c = i < l.size() ? l[i] : '\n';
            if (i == error_from) error_seen = true;
            if (c == ')' && !error_seen) {
                const std::size_t open = text.rfind('(');
                if (open == std::string::npos) {
                    text.clear();
                    warnings += "Warning: unbalanced ) found\n";
                } else {
                    text.erase(open);
                }
            } else {
                if (text.size() == room) return false;
                text += c;
            }
        }
    }
    return true;
}

// The characters from at up to whitespace or the end.
std::string word_at(const std::string& text, std::size_t at) {
    if (at >= text.size()) return "";
    return text.substr(at, text.find_first_of(whitespace, at) - at);
}

// The message from its start: everything before the line reference, and on until the third
// newline.
std::string message_from(const std::string& text, std::size_t message, std::size_t lineref) {
    std::string m;
    int newlines = 0;
    for (std::size_t p = message; p < text.size() && ((lineref != std::string::npos && p < lineref) || newlines < 3); ++p) {
        m += text[p];
        if (text[p] == '\n') ++newlines;
    }
    return m + "\n";
}

// The file name after the "(" at open: the name between double quotes, without its line ends,
// when the closing quote stands before message; else the word after the "(".
std::string quoted_or_word(const std::string& text, std::size_t open, std::size_t message) {
    const std::size_t quote = text.find('"', open + 2);
    if (text[open + 1] != '"' || open + 1 >= message || quote >= message) return word_at(text, open + 1);
    std::string file;
    for (std::size_t p = open + 2; p < quote; ++p)
        if (text[p] != '\n') file += text[p];
    return file;
}

std::string report(const std::string& text) {
    for (std::size_t start = 0; start < text.size(); start = text.find('\n', start) + 1) {
        const std::size_t end = text.find('\n', start);
        const std::string l = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::size_t name_end = 0;
        std::size_t number_end = 0;
        if (!l.empty() && l[0] == '!') {
            const std::size_t message = start + 1;
            const std::size_t lineref = text.find("\nl", message);
            std::string file = "<NO FILENAME>";
            const std::size_t open = text.rfind('(', message);
            if (open != std::string::npos) file = quoted_or_word(text, open, message);
            const std::string number = lineref == std::string::npos ? "<NO LINENUMBER>" : word_at(text, lineref + 3);
            return file + ":" + number + ":" + message_from(text, message, lineref);
        }
        if (lua_form(l) || driver_form(l)) {
            const std::size_t lineref = text.find("\nl", start);
            std::string file = "<NO FILENAME>";
            const std::size_t open = start == 0 ? std::string::npos : text.rfind('(', start - 1);
            if (open != std::string::npos) file = quoted_or_word(text, open, start);
            const std::string number = lineref == std::string::npos ? "<NO LINENUMBER>" : word_at(text, lineref + 3);
            return file + ":" + number + ": " + message_from(text, start, lineref);
        }
        if (file_line_form(l, name_end, number_end)) {
            const std::size_t message = start + number_end + 1;
            return l.substr(0, name_end) + ":" + l.substr(name_end + 1, number_end - name_end - 1) + ":" +
                   message_from(text, message, text.find("\nl", message));
        }
        if (end == std::string::npos) break;
    }
    return "";
}

}  // namespace

std::vector<std::string> reference_lines(const std::string& input) {
    Physical in(input);
    std::vector<char> buf(line_room + 2, '\0');
    std::vector<std::string> lines;
    std::string l;
    int engine = -1;
    while (logical_line(in, buf, l, engine)) lines.push_back(l);
    return lines;
}

Outcome reference_run(Mode mode, const std::string& input) {
    const std::vector<std::string> lines = reference_lines(input);
    if (mode == Mode::unwrap) {
        std::string out;
        for (const std::string& l : lines) out += l + "\n";
        return {out, "", 0};
    }
    std::string text;
    std::string warnings;
    // The condensed display holds text_room characters; a report keeps only what it can use, which
    // these inputs never make more than that.
    if (!condense(lines, text, warnings, mode == Mode::condensed ? text_room : std::string::npos))
        return {warnings, "Error: text buffer overflow\n", 1};
    if (mode == Mode::condensed) return {warnings + text + "\n", "", 0};
    const std::string r = report(text);
    return {warnings + r, "", r.empty() ? 0 : 1};
}
