#pragma once
// The owners of libxml2's document and of the strings it hands out: each is freed when its
// owner goes, also when an exception leaves the scope. libxml2's headers stay out.

#include <memory>

struct _xmlDoc;

struct TXmlDocFree {
    void operator()(_xmlDoc* doc) const;
};
// libxml2's xmlChar is unsigned char.
struct TXmlTextFree {
    void operator()(unsigned char* text) const;
};

using TXmlDocHandle = std::unique_ptr<_xmlDoc, TXmlDocFree>;
using TXmlText = std::unique_ptr<unsigned char, TXmlTextFree>;
