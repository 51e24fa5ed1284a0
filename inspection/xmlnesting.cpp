#include "inspection/xmlnesting.h"

namespace d88info {

namespace {

// The position just past `end`, searched from `from`; the text's end when
// it is missing.
std::size_t pastNext(std::string_view text, std::size_t from, std::string_view end) {
    const std::size_t at = text.find(end, from);
    return at == std::string_view::npos ? text.size() : at + end.size();
}

// Past the '>' that closes a declaration begun at `from`, over a bracketed
// part (a DOCTYPE's internal subset) that may hold '>' of its own.
std::size_t pastDeclaration(std::string_view text, std::size_t from) {
    std::size_t brackets = 0;
    for (std::size_t at = from; at < text.size(); ++at) {
        if (text[at] == '[') {
            ++brackets;
        } else if (text[at] == ']' && brackets > 0) {
            --brackets;
        } else if (text[at] == '>' && brackets == 0) {
            return at + 1;
        }
    }
    return text.size();
}

// The position of the '>' that ends a tag begun at `from`, over quoted
// attribute values, which may hold '>'; npos when the text ends first.
std::size_t tagEnd(std::string_view text, std::size_t from) {
    char quote = '\0';
    for (std::size_t at = from; at < text.size(); ++at) {
        const char c = text[at];
        if (quote != '\0') {
            quote = c == quote ? '\0' : quote;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return at;
        }
    }
    return std::string_view::npos;
}

bool startsAt(std::string_view text, std::size_t at, std::string_view start) {
    return text.compare(at, start.size(), start) == 0;
}

}  // namespace

std::optional<std::size_t> elementDeeperThan(std::string_view text, std::size_t deepest) {
    std::size_t depth = 0;
    std::size_t at = 0;
    while ((at = text.find('<', at)) != std::string_view::npos) {
        if (startsAt(text, at, "<!--")) {
            at = pastNext(text, at + 4, "-->");
        } else if (startsAt(text, at, "<![CDATA[")) {
            at = pastNext(text, at + 9, "]]>");
        } else if (startsAt(text, at, "<?")) {
            at = pastNext(text, at + 2, "?>");
        } else if (startsAt(text, at, "<!")) {
            at = pastDeclaration(text, at + 2);
        } else {
            const std::size_t end = tagEnd(text, at + 1);
            if (end == std::string_view::npos) {
                return std::nullopt;
            }
            if (text[at + 1] == '/') {
                depth -= depth > 0 ? 1 : 0;
            } else if (text[end - 1] != '/' && ++depth > deepest) {
                return at;
            }
            at = end + 1;
        }
    }
    return std::nullopt;
}

}  // namespace d88info
