#pragma once
// How deep the elements of an XML text nest, looked at before it is parsed.
// RapidXML parses an element inside another by a call inside the other's,
// so a text of a million opened elements overflows the stack: the catalogue
// reader refuses one that nests deeper than any list of dumps does, before
// the parse.
//
// The look is a scan, not a parse: it steps over comments, CDATA sections,
// processing instructions, declarations (a DOCTYPE with its bracketed
// subset, as RapidXML skips it) and quoted attribute values, and counts the
// start tags that are not empty against the end tags. On well-formed XML it
// finds the depth exactly; on other text its count is what the parse, which
// then fails, would have gone through at most.

#include <cstddef>
#include <optional>
#include <string_view>

namespace d88info {

// Where, in `text`, the first start tag lies that opens an element deeper
// than `deepest`; nothing when none does.
std::optional<std::size_t> elementDeeperThan(std::string_view text, std::size_t deepest);

}  // namespace d88info
