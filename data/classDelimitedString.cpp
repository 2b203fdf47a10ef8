#include "classDelimitedString.h"

#include <fstream>

#include "SysUtils.h"

TDelimitedString::TDelimitedString(char delimiter) : delimiter_(delimiter) {}

TDelimitedString::TDelimitedString(const std::string& text, const std::string& separator,
                                   char delimiter)
    : delimiter_(delimiter)
{
    if (text.empty())
        return;
    if (separator.empty()) {
        items_.push_back(text);
        return;
    }
    size_t start = 0;
    for (size_t hit; (hit = text.find(separator, start)) != std::string::npos;
         start = hit + separator.size())
        items_.push_back(text.substr(start, hit - start));
    items_.push_back(text.substr(start));
}

TDelimitedString::TDelimitedString(const std::string& fileNameOrText, char delimiter)
    : delimiter_(delimiter)
{
    if (FileExists(fileNameOrText)) {
        std::ifstream in(fileNameOrText, std::ios::binary);
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            items_.push_back(line);
        }
        return;
    }
    SetDelimitedText(fileNameOrText);
}

TDelimitedString TDelimitedString::FromText(const std::string& text, char delimiter)
{
    TDelimitedString list(delimiter);
    list.SetDelimitedText(text);
    return list;
}

void TDelimitedString::SetDelimitedText(const std::string& text)
{
    items_.clear();
    if (text.empty())
        return;
    size_t i = 0;
    while (true) {
        std::string item;
        if (i < text.size() && text[i] == '"') {
            // A quoted item: up to the closing quote, "" standing for one quote;
            // text after the closing quote up to the delimiter is kept as it stands.
            ++i;
            while (i < text.size()) {
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        item += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        }
        size_t end = text.find(delimiter_, i);
        item += text.substr(i, end == std::string::npos ? std::string::npos : end - i);
        items_.push_back(item);
        if (end == std::string::npos)
            break;
        i = end + 1;
    }
    if (delimiter_ == '\\') {
        // Runs of empty items come back as backslashes in front of the next item
        // (a network path "\\host\share" gives "\\host" and "share").
        std::vector<std::string> kept;
        size_t empties = 0;
        for (auto& item : items_) {
            if (item.empty()) {
                ++empties;
                continue;
            }
            kept.push_back(std::string(empties, '\\') + item);
            empties = 0;
        }
        items_ = std::move(kept);
    }
}

std::string TDelimitedString::GetItem(int index) const
{
    return (index < 0 || index >= Count()) ? std::string() : items_[size_t(index)];
}

std::string TDelimitedString::Join() const
{
    std::string out;
    for (size_t i = 0; i < items_.size(); ++i) {
        if (i)
            out += delimiter_;
        out += items_[i];
    }
    return out;
}

std::string TDelimitedString::QuotedValueList() const
{
    std::string out;
    for (size_t i = 0; i < items_.size(); ++i) {
        if (i)
            out += ',';
        out += '"' + StringReplace(items_[i], "\"", "\"\"", rfReplaceAll) + '"';
    }
    return out;
}
