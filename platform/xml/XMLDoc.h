#pragma once
// An XML document read from a file: the root element, attributes by exact name,
// element children in document order. Tag names are compared after lower-casing.

#include <memory>
#include <string>
#include <vector>

#include "System.h"

// The parser's error; ErrorCode tells a missing file apart.
class EDOMParseError : public Exception {
public:
    static constexpr unsigned FileNotFound = 0x800C0006u;
    static constexpr unsigned BadDocument = 0xC00CE500u;
    EDOMParseError(std::string message, unsigned errorCode, std::string fileName = {})
        : Exception(std::move(message)), ErrorCode(errorCode), FileName(std::move(fileName)) {}
    const char* ClassName() const override { return "EDOMParseError"; }
    unsigned ErrorCode;
    // The file that could not be read, when there was one.
    std::string FileName;
};

class TXMLDocument;

// One element of a document; valid while its document lives.
class IXMLNode {
public:
    const std::string& NodeName() const { return name_; }
    // The tag lower-cased, as Is compares it.
    const std::string& LowerName() const { return lowerName_; }
    // True when the tag, lower-cased, equals lowerName.
    bool Is(const std::string& lowerName) const;
    bool HasAttribute(const std::string& name) const;
    // The attribute's text; empty when absent.
    std::string Attributes(const std::string& name) const;
    // The element children, in document order.
    const std::vector<IXMLNode*>& ChildNodes() const { return children_; }
    // The first child element with that tag (lower-cased comparison); null when none.
    IXMLNode* FindNode(const std::string& lowerName) const;
    const std::string& Text() const { return text_; }

private:
    friend class TXMLDocument;
    std::string name_;
    std::string lowerName_; // made once: forms ask every element for its kind many times
    std::string text_;
    std::vector<std::pair<std::string, std::string>> attributes_;
    std::vector<IXMLNode*> children_;
};

class TXMLDocument {
public:
    // Reads and parses the file in the encoding its declaration names; raises EDOMParseError.
    explicit TXMLDocument(const std::string& fileName);
    // Parses a document held in memory.
    static std::unique_ptr<TXMLDocument> FromText(const std::string& text);
    ~TXMLDocument();

    IXMLNode* DocumentElement() const { return root_; }
    const std::string& FileName() const { return fileName_; }

private:
    TXMLDocument() = default;
    void Parse(const std::string& bytes, const std::string& where);
    std::string fileName_;
    std::vector<std::unique_ptr<IXMLNode>> nodes_;
    IXMLNode* root_ = nullptr;
};
