#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <string>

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
