#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <string>
#include <vector>

#include "XmlElements.h"

namespace posesend {
namespace {

pugi::xml_node Load(pugi::xml_document& document, const char* text) {
    EXPECT_TRUE(document.load_string(text));
    return document.document_element();
}

// The first element named `name` anywhere in the document, prefix and all.
pugi::xml_node Find(pugi::xml_node root, const char* name) {
    return root.find_node([name](pugi::xml_node n) { return std::string(n.name()) == name; });
}

TEST(XmlElements, ElementsCountByNamespaceNotByPrefix) {
    struct Case {
        const char* document;
        const char* element;
        std::string_view space;
        bool gpx;
    };
    const Case cases[] = {
        {"<gpx xmlns='http://www.topografix.com/GPX/1/1'><trk/></gpx>", "trk", kGpxNamespaces[1],
         true},
        {"<g:gpx xmlns:g='http://www.topografix.com/GPX/1/0'><g:trk/></g:gpx>", "g:trk",
         kGpxNamespaces[0], true},
        {"<gpx><trk/></gpx>", "trk", "", true},
        {"<gpx xmlns='http://www.topografix.com/GPX/1/1' xmlns:o='urn:other'><o:trk/></gpx>",
         "o:trk", "urn:other", false},
        {"<gpx xmlns='http://www.topografix.com/GPX/1/1'><trk xmlns='urn:other'/></gpx>", "trk",
         "urn:other", false},
        // A declaration nearer the element wins over one further up, and xmlns="" is none.
        {"<a xmlns:p='urn:other'><b xmlns:p='http://www.topografix.com/GPX/1/1'><p:trk/></b></a>",
         "p:trk", kGpxNamespaces[1], true},
        {"<gpx xmlns='http://www.topografix.com/GPX/1/1'><x xmlns=''><trk/></x></gpx>", "trk", "",
         true},
        {"<gpx><u:trk/></gpx>", "u:trk", kUnboundPrefixNamespace, false},
        {"<gpx xmlns:xmlnsx='urn:other'><xmlnsx:trk/></gpx>", "xmlnsx:trk", "urn:other", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        pugi::xml_document document;
        pugi::xml_node element = Find(Load(document, c.document), c.element);
        ASSERT_TRUE(element);
        EXPECT_EQ(LocalName(element), "trk");
        EXPECT_EQ(NamespaceOf(element), c.space);
        EXPECT_EQ(IsElement(element, "trk", kGpxNamespaces), c.gpx);
        EXPECT_FALSE(IsElement(element, "trkseg", kGpxNamespaces));
        EXPECT_EQ(ChildElement(element.parent(), "trk", kGpxNamespaces) == element, c.gpx);
    }
}

// The elements under `root` in document order, without recursion (the documents nest deep).
std::vector<pugi::xml_node> Elements(pugi::xml_node root) {
    std::vector<pugi::xml_node> elements;
    for (pugi::xml_node node = root; node;) {
        if (node.type() == pugi::node_element) {
            elements.push_back(node);
        }
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node && node != root && !node.next_sibling()) {
            node = node.parent();
        }
        node = node == root ? pugi::xml_node() : node.next_sibling();
    }
    return elements;
}

// Every element's namespace as a document loaded by the readers gives it (from its index) and
// as the walk up its ancestors finds it, in document order.
std::vector<std::string> Spaces(const char* text, bool indexed) {
    ReadResult result;
    XmlFile xml;
    EXPECT_TRUE(LoadXml(text, xml, result));
    pugi::xml_document bare;
    EXPECT_TRUE(bare.load_string(text));
    std::vector<std::string> spaces;
    for (pugi::xml_node node : Elements((indexed ? xml.document : bare).document_element())) {
        spaces.emplace_back(NamespaceOf(node));
    }
    return spaces;
}

TEST(XmlElements, TheIndexGivesTheNamespacesTheAncestorsDeclare) {
    const char* const documents[] = {
        // Each scope ends with its element: the sibling after a redeclaration is back in the
        // outer namespace, and a prefix is unbound again after the element that bound it.
        "<a xmlns='urn:a' xmlns:p='urn:p'><b xmlns='urn:b'><c/><p:d xmlns:p='urn:q'/><p:e/></b>"
        "<f/><g xmlns:u='urn:u'><u:h/></g><u:i/><xml:j/></a>",
        "<a><b xmlns=''><c xmlns='urn:c'/></b><d/></a>",
        // One prefix declared twice on an element: the first declaration holds.
        "<a xmlns:p='urn:one' xmlns:p='urn:two'><p:b/></a>",
        "<o:a xmlns:o='urn:o'>text<!-- c --><o:b>1</o:b><?pi x?><o:c/></o:a>",
    };
    for (const char* document : documents) {
        SCOPED_TRACE(document);
        EXPECT_EQ(Spaces(document, true), Spaces(document, false));
    }
    EXPECT_EQ(Spaces(documents[0], true),
              (std::vector<std::string>{"urn:a", "urn:b", "urn:b", "urn:q", "urn:p", "urn:a",
                                        "urn:a", "urn:u", std::string(kUnboundPrefixNamespace),
                                        "http://www.w3.org/XML/1998/namespace"}));
}

// The elements of a deep or wide document are each found in their namespace, as fast at the
// bottom as at the top (the time is measured in the flight-file benchmark).
TEST(XmlElements, DeepAndWideDocumentsAreIndexed) {
    constexpr int kCount = 20000;
    std::string deep = "<a xmlns='urn:a' xmlns:p='urn:p'>";
    std::string wide = "<a xmlns:p='urn:p'";
    for (int i = 0; i < kCount; ++i) {
        deep += i % 2 == 0 ? "<b>" : "<p:b>";
        wide += " n" + std::to_string(i) + "='1'";
    }
    for (int i = kCount - 1; i >= 0; --i) {
        deep += i % 2 == 0 ? "</b>" : "</p:b>";
    }
    wide += " xmlns='urn:a'>";
    for (int i = 0; i < kCount; ++i) {
        wide += i % 2 == 0 ? "<b/>" : "<p:b/>";
    }
    deep += "</a>";
    wide += "</a>";
    for (const std::string& text : {deep, wide}) {
        ReadResult result;
        XmlFile xml;
        ASSERT_TRUE(LoadXml(text, xml, result));
        int index = 0;
        std::vector<pugi::xml_node> elements = Elements(xml.document.document_element());
        for (auto b = elements.begin() + 1; b != elements.end(); ++b) {
            ASSERT_EQ(NamespaceOf(*b), index++ % 2 == 0 ? "urn:a" : "urn:p");
        }
        EXPECT_EQ(index, kCount);
    }
}

TEST(XmlElements, ChildElementSkipsForeignElementsAndText) {
    pugi::xml_document document;
    pugi::xml_node point = Load(document,
                                "<trkpt xmlns:o='urn:other'>text<o:ele>1</o:ele><!-- c -->"
                                "<ele>2</ele><ele>3</ele></trkpt>");
    EXPECT_EQ(ElementText(ChildElement(point, "ele", kGpxNamespaces)), "2");
    EXPECT_FALSE(ChildElement(point, "time", kGpxNamespaces));
}

TEST(XmlElements, ElementTextIsAllOfTheElementsOwnText) {
    struct Case {
        const char* document;
        const char* text;
    };
    const Case cases[] = {
        {"<ele>1234</ele>", "1234"},
        {"<ele>1<!-- c -->234</ele>", "1234"},
        {"<ele>1<![CDATA[23]]>4</ele>", "1234"},
        {"<ele>1<?pi x?>2&amp;<b>9</b>3</ele>", "12&3"},
        {"<ele/>", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        pugi::xml_document document;
        EXPECT_EQ(ElementText(Load(document, c.document)), c.text);
    }
}

}  // namespace
}  // namespace posesend
