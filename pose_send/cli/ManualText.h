// The manual of pose-send (docs/pose-send.md), built in, and its help topics drawn from it:
// the sections marked "<!-- topic: NAME -->" ... "<!-- end of topic -->", laid out for a
// terminal from the Markdown they are written in.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace posesend {

// The whole manual as the build found it (made by EmbedManual.cmake).
std::string_view BuiltInManual();

// The Markdown of the topic `name` in `manual`, its marked sections one after the other; none
// when the manual marks no such topic.
std::optional<std::string> TopicMarkdown(std::string_view manual, std::string_view name);

// Markdown laid out as text lines of at most `width` columns where words allow: headings and
// paragraphs wrapped, list items with a hanging indent, a table's rows one entry each (the
// first cell, then the others below it, named by their column when there are several), code
// blocks as written, indented; inline marks (code, emphasis, links, HTML tags) left out and
// the few non-ASCII signs the manual uses spelled in ASCII.
std::string RenderMarkdown(std::string_view markdown, std::size_t width);

}  // namespace posesend
