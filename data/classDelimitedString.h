#pragma once
// A list of texts split at, and joined by, one delimiter character.

#include <string>
#include <vector>

class TDelimitedString {
public:
    explicit TDelimitedString(char delimiter);
    // The text split at every occurrence of separator (matched exactly);
    // delimiter is only the one Join uses.
    TDelimitedString(const std::string& text, const std::string& separator, char delimiter);
    // The lines of the file when a file of that name exists, else the text split at the delimiter.
    // Only for callers that pass file names; data goes through FromText.
    TDelimitedString(const std::string& fileNameOrText, char delimiter);

    // The text split at the delimiter by the delimited-text rules; never touches the file system.
    static TDelimitedString FromText(const std::string& text, char delimiter);

    int Count() const { return int(items_.size()); }
    bool IsEmpty() const { return items_.empty(); }
    std::string GetItem(int index) const; // empty out of range
    void Add(const std::string& text) { items_.push_back(text); }
    void Clear() { items_.clear(); }
    std::string Join() const;
    // Each item in double quotes, inner double quotes doubled, joined by ",".
    std::string QuotedValueList() const;

private:
    void SetDelimitedText(const std::string& text);

    char delimiter_;
    std::vector<std::string> items_;
};
