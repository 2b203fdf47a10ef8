/*
 * Plays the office for tests: loading copies a stored template, and the document then works on
 * that copy in memory. The copy is shared by the document, the ranges it finds and the office's
 * Current, so a test sees edits at once. Changes to the body go through Splice, which keeps the
 * bookmarks in step with the text. Calls that report to the OnCall hook do so before they act, so
 * a hook that raises leaves the text as it was.
 */
#include "FakeOffice.h"

#include <QRegularExpression>

#include <algorithm>
#include <QString>

namespace office {
namespace {

// The first value of that name wins. The pointer leads into the caller's list and holds only while
// that list is unchanged; null means the name is absent.
const PropertyValue* Find(const PropertyValues& values, const std::string& name)
{
    for (const auto& v : values)
        if (v.Name == name)
            return &v;
    return nullptr;
}

// A missing value and one of another type both read as an empty text.
std::string TextOf(const PropertyValues& values, const std::string& name)
{
    const PropertyValue* v = Find(values, name);
    return v && std::holds_alternative<std::string>(v->Value) ? std::get<std::string>(v->Value) : std::string();
}

int IntOf(const PropertyValues& values, const std::string& name)
{
    const PropertyValue* v = Find(values, name);
    return v && std::holds_alternative<int>(v->Value) ? std::get<int>(v->Value) : 0;
}

// Puts insert in place of count characters at pos; bookmarks move with their text.
void Splice(FakeDocumentContent& doc, int pos, int count, const QString& insert)
{
    // Positions count UTF-16 units, so the edit is made on a QString and not on the UTF-8 bytes of
    // Body.
    QString body = QString::fromStdString(doc.Body);
    body.replace(pos, count, insert);
    doc.Body = body.toStdString();
    const int delta = int(insert.size()) - count;
    // A bookmark behind the replaced text shifts by delta; a bound inside it goes to the near edge
    // of the new text. In "Hello World" with a bookmark [6, 11), putting "Hi" over the first 5
    // characters gives delta -3 and the bookmark [3, 8), still over "World".
    for (FakeBookmark& b : doc.Bookmarks) {
        if (b.Start >= pos + count)
            b.Start += delta;
        else if (b.Start > pos)
            b.Start = pos;
        if (b.End >= pos + count)
            b.End += delta;
        else if (b.End > pos)
            b.End = pos + int(insert.size());
    }
}

// A range is a pair of positions into the shared body. Splice moves bookmarks but not ranges, so
// an edit made elsewhere leaves an older range at its old numbers.
class FakeRange : public ITextRange {
public:
    FakeRange(std::shared_ptr<FakeDocumentContent> doc, int start, int end, std::function<void(const std::string&)> onCall)
        : doc_(std::move(doc)), start_(start), end_(end), onCall_(std::move(onCall)) {}
    std::string String() override
    {
        if (onCall_)
            onCall_("String");
        return Body().mid(start_, end_ - start_).toStdString();
    }
    void SetString(const std::string& text) override
    {
        if (onCall_)
            onCall_("SetString");
        const QString t = QString::fromStdString(text);
        Splice(*doc_, start_, end_ - start_, t);
        // The range covers the new text afterwards, so String gives back what was just put in.
        end_ = start_ + int(t.size());
    }
    bool GoRight(int count, bool extend) override
    {
        // As the office's cursor: as far as it can, answering whether it went all the way.
        const int size = int(Body().size());
        const bool all = end_ + count <= size;
        // With 10 characters and the range [3, 8), going right by 5 stops at 10 and answers false,
        // as 13 lies past the end.
        end_ = std::min(end_ + count, size);
        if (!extend)
            start_ = end_;
        return all;
    }
    void CollapseToStart() override { end_ = start_; }
    bool GoToEndOfParagraph() override
    {
        // Only the end moves, so the range grows up to the "\r" or "\a" and does not take it in.
        // At the end of the body it stops as well.
        const QString body = Body();
        while (end_ < body.size() && body[end_] != '\r' && body[end_] != '\a')
            ++end_;
        return true;
    }

private:
    QString Body() const { return QString::fromStdString(doc_->Body); }
    std::shared_ptr<FakeDocumentContent> doc_;
    int start_, end_;
    std::function<void(const std::string&)> onCall_;
};

class FakeDocument : public IDocument {
public:
    FakeDocument(std::shared_ptr<FakeDocumentContent> doc, std::shared_ptr<FakeDocumentLog> log,
                 std::function<void(const std::string&)> onCall)
        : doc_(std::move(doc)), log_(std::move(log)), onCall_(std::move(onCall)) {}

    std::unique_ptr<ITextRange> FindFirst(const std::string& text) override
    {
        Call("FindFirst " + text);
        // Counted before the search, so a search that finds nothing counts too.
        ++log_->FindFirstCalls;
        const QString body = QString::fromStdString(doc_->Body);
        const qsizetype at = body.indexOf(QString::fromStdString(text), 0, Qt::CaseInsensitive);
        // An empty text would be found at position 0, so it is turned away by a test of its own.
        if (text.empty() || at < 0)
            return nullptr;
        return std::make_unique<FakeRange>(doc_, int(at), int(at + QString::fromStdString(text).size()), onCall_);
    }

    void ExecuteSearch(const PropertyValues& arguments) override
    {
        Call("ExecuteSearch " + TextOf(arguments, "SearchItem.SearchString"));
        log_->Searches.push_back(arguments);
        // Other commands are only logged and change nothing.
        if (IntOf(arguments, "SearchItem.Command") != 3)
            return;
        Replace(TextOf(arguments, "SearchItem.SearchString"), TextOf(arguments, "SearchItem.ReplaceString"),
                IntOf(arguments, "SearchItem.AlgorithmType") == 1,
                IntOf(arguments, "SearchItem.TransliterateFlags") & 256, true);
    }

    int ReplaceAll(const std::string& find, const std::string& replacement, bool wholeName) override
    {
        Call("ReplaceAll " + find);
        const QString f = QString::fromStdString(find);
        if (f.isEmpty())
            return 0;
        // With wholeName a side is checked only where the search text itself has a name character
        // at that end. "name" leaves "name2" and "myname" alone, while "$name" is still found in
        // "a$name", since "$" needs no check before it.
        const QString name = "[\\p{L}\\p{N}_]";
        const auto isName = [](QChar c) { return c == '_' || c.isLetterOrNumber(); };
        const QString pattern = (wholeName && isName(f.front()) ? "(?<!" + name + ")" : QString()) +
                                QRegularExpression::escape(f) +
                                (wholeName && isName(f.back()) ? "(?!" + name + ")" : QString());
        // The pattern is a regular expression but the replacement is plain text: escaped is false,
        // so its backslashes stay.
        return Replace(pattern.toStdString(), replacement, true, true, false);
    }

    int BookmarkCount() override { Call("GetBookmarks"); return int(doc_->Bookmarks.size()); }
    std::string BookmarkName(int index) override { Call("GetByIndex"); return doc_->Bookmarks.at(index).Name; }
    void SetBookmarkText(int index, const std::string& text) override
    {
        Call("SetBookmarkText");
        // A copy, because Splice moves the stored bookmark while the old start is still needed
        // below.
        const FakeBookmark b = doc_->Bookmarks.at(index);
        Splice(*doc_, b.Start, b.End - b.Start, QString::fromStdString(text));
        doc_->Bookmarks.at(index).End = b.Start + int(QString::fromStdString(text).size());
    }
    std::vector<TextField> TextFields() override { Call("GetTextFields"); return doc_->Fields; }
    std::string PrinterName() override { Call("GetPrinter"); return doc_->Printer; }
    void Print(const PropertyValues&) override
    {
        Call("Print");
        // A copy of the body at this moment; later edits do not change what the log holds.
        log_->Printed.push_back(doc_->Body);
    }
    void StorePdf(const std::string&) override { Call("StorePdf"); }
    std::string Text() override { return doc_->Body; }
    void Close() override
    {
        Call("Close");
        log_->Closed = true;
    }

private:
    void Call(const std::string& name)
    {
        if (onCall_)
            onCall_(name);
    }
    // escaped: the replacement is a regular expression's, whose backslashes take the next character literally.
    int Replace(const std::string& findText, const std::string& replacement, bool regularExpression, bool ignoreCase,
                bool escaped)
    {
        const QString find = QString::fromStdString(findText);
        if (find.isEmpty())
            return 0;
        QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
        if (ignoreCase)
            options |= QRegularExpression::CaseInsensitiveOption;
        const QRegularExpression re(regularExpression ? find : QRegularExpression::escape(find), options);
        QString with = QString::fromStdString(replacement);
        // Each backslash is dropped and the character after it kept, so "\$5" puts in "$5" and a
        // doubled backslash puts in one.
        if (regularExpression && escaped)
            with.replace(QRegularExpression("\\\\(.)"), "\\1");
        // All places are found first and replaced from the last to the first, so the positions
        // still to be handled stay right and inserted text is not searched again. For "a a" with
        // "a" to "bbb", place 2 is changed before place 0, giving "bbb bbb".
        std::vector<std::pair<int, int>> found;
        for (auto it = re.globalMatch(QString::fromStdString(doc_->Body)); it.hasNext();) {
            const auto m = it.next();
            found.emplace_back(int(m.capturedStart()), int(m.capturedLength()));
        }
        for (auto f = found.rbegin(); f != found.rend(); ++f)
            Splice(*doc_, f->first, f->second, with);
        return int(found.size());
    }
    std::shared_ptr<FakeDocumentContent> doc_;
    std::shared_ptr<FakeDocumentLog> log_;
    std::function<void(const std::string&)> onCall_;
};

} // namespace

// The document gets a copy of the template, so a second load of the same URL starts from the
// unedited text. Log is shared by the documents loaded from this office, and OnCall is taken as it
// stands at the load. An unknown URL raises OfficeError after the hook was called.
std::unique_ptr<IDocument> FakeOffice::LoadComponentFromURL(const std::string& url, const PropertyValues&)
{
    if (OnCall)
        OnCall("LoadComponentFromURL");
    auto it = Files.find(url);
    if (it == Files.end())
        throw OfficeError("no such file: " + url);
    Current = std::make_shared<FakeDocumentContent>(it->second);
    return std::make_unique<FakeDocument>(Current, Log, OnCall);
}

} // namespace office
