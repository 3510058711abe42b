// The elements of an XML flight format, by namespace: an element counts when it is in one of the
// format's namespaces, under whatever prefix is bound to it, or in no namespace at all;
// elements of other namespaces (vendor extensions) are skipped. The formats' attributes are
// unprefixed and read by their plain name (node.attribute("lat")).
#pragma once

#include <array>
#include <pugixml.hpp>
#include <span>
#include <string>
#include <string_view>

namespace posesend {

using XmlNamespaces = std::span<const std::string_view>;

inline constexpr std::array<std::string_view, 2> kGpxNamespaces = {
    "http://www.topografix.com/GPX/1/0", "http://www.topografix.com/GPX/1/1"};

// What NamespaceOf gives for a prefix no declaration binds: no format's namespace, and not none.
inline constexpr std::string_view kUnboundPrefixNamespace = "(unbound prefix)";

// "trkpt" for <o:trkpt>.
std::string_view LocalName(pugi::xml_node element);

// The namespace URI the element is in, from the xmlns declarations on it and its ancestors;
// empty when it is in none (an unbound prefix counts as a foreign namespace, not as none).
std::string_view NamespaceOf(pugi::xml_node element);

// An element named `localName` in one of `namespaces` (under whatever prefix is bound to it),
// or in no namespace. Elements of other namespaces never match.
bool IsElement(pugi::xml_node node, std::string_view localName, XmlNamespaces namespaces);

// The first child element that IsElement matches; a null node when there is none.
pugi::xml_node ChildElement(pugi::xml_node parent, std::string_view localName,
                            XmlNamespaces namespaces);

// All of an element's own text: its text and CDATA children joined (comments skipped).
std::string ElementText(pugi::xml_node element);

}  // namespace posesend
