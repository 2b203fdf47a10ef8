/*
 * Runs a Word-like session over an office document: open a template, find marks, stretch the
 * selection over the text that follows, replace it, then print or export. A selection is either a
 * live range in the body or a pair of offsets into a held note; a note index of 0 or more means
 * the latter, and the selection methods test it first. DocumentsOpen must come first, as it
 * supplies both the document and the notes. Moves and replacements build on an earlier find that
 * succeeded without replacing.
 */
#include "WordModel.h"

#include <QRegularExpression>
#include <QString>

namespace office {
namespace {

bool IsWordCharacter(QChar c) { return c == '_' || c.isLetterOrNumber(); }

// Whole words only: no letter, digit or "_" goes on before or after the found text.
QString WholeWordPattern(const QString& find)
{
    const QString word = "[\\p{L}\\p{N}_]";
    // An end gets a guard only if its own character is a word character: "V1" gets both, "#Sum"
    // only the one after it, and "#=" none, so it matches even inside "a#=b".
    const bool before = !find.isEmpty() && IsWordCharacter(find.front());
    const bool after = !find.isEmpty() && IsWordCharacter(find.back());
    return (before ? "(?<!" + word + ")" : QString()) + QRegularExpression::escape(find) +
           (after ? "(?!" + word + ")" : QString());
}

// The length of the word that starts the text, with the blanks after it: a run of letters
// and digits, or one other character.
int WordLength(const QString& t)
{
    if (t.isEmpty())
        return 0;
    // "ab  c" gives 4, the two blanks included; "#=x" gives 1.
    int n = 1;
    if (IsWordCharacter(t[0]))
        while (n < t.size() && IsWordCharacter(t[n]))
            ++n;
    while (n < t.size() && t[n] == ' ')
        ++n;
    return n;
}

} // namespace

bool WordSelection::FindExecute(const std::string& findText, bool matchWholeWord, const std::string& replaceWith,
                                int replace)
{
    const QString find = QString::fromStdString(findText);
    const QRegularExpression re(matchWholeWord ? WholeWordPattern(find) : QRegularExpression::escape(find),
                                QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    if (word_.SplitSpecial == wdPaneComments) {
        auto& notes = word_.Comments();
        bool found = false;
        for (size_t i = 0; i < notes.size(); ++i) {
            QString note = QString::fromStdString(notes[i]);
            const auto m = re.match(note);
            if (!m.hasMatch())
                continue;
            found = true;
            // A plain find starts from the first note each time, not from the selection, and stops
            // at the first match; any other value goes through all the notes.
            if (replace == wdReplaceNone) {
                note_ = int(i);
                start_ = int(m.capturedStart());
                end_ = int(m.capturedEnd());
                return true;
            }
            note.replace(re, QString::fromStdString(replaceWith));
            notes[i] = note.toStdString();
        }
        return found;
    }
    IDocument* doc = word_.ActiveDocument();
    std::unique_ptr<ITextRange> first = doc->FindFirst(findText);
    if (!first)
        return false;
    if (replace == wdReplaceNone) {
        range_ = std::move(first);
        // Turns the selection methods back to the body after an earlier find in the notes.
        note_ = -1;
        return true;
    }
    // The document's own search place by place, as whole words: the dispatcher's replace by a
    // regular expression costs some milliseconds for each name.
    doc->ReplaceAll(findText, replaceWith, matchWholeWord);
    return true;
}

std::string WordSelection::Text()
{
    if (note_ >= 0)
        return QString::fromStdString(word_.Comments()[note_]).mid(start_, end_ - start_).toStdString();
    return range_ ? range_->String() : std::string();
}

int WordSelection::MoveDown(int, int, int)
{
    if (note_ >= 0) {
        const QString note = QString::fromStdString(word_.Comments()[note_]);
        if (end_ >= note.size())
            return 0;
        const qsizetype line = note.indexOf('\r', end_);
        // The paragraph end is taken in: in "a\rb" with the end at 1, the new end is 2.
        end_ = line < 0 ? int(note.size()) : int(line + 1);
        return 1;
    }
    // The text's lines are its paragraphs here.
    const QString before = QString::fromStdString(range_->String());
    bool moved = false;
    for (int step = 0; step < 1000; ++step) {
        if (!range_->GoRight(1, true))
            break;
        moved = true;
        const QString t = QString::fromStdString(range_->String());
        if (!t.isEmpty() && t.back() == '\r')
            break;
    }
    // A successful step alone is not enough: the selected text must have changed.
    return moved && QString::fromStdString(range_->String()) != before ? 1 : 0;
}

int WordSelection::MoveRight(int, int, int)
{
    if (note_ >= 0) {
        const QString note = QString::fromStdString(word_.Comments()[note_]);
        const int n = WordLength(note.mid(end_));
        end_ += n;
        return n > 0 ? 1 : 0;
    }
    const int had = int(QString::fromStdString(range_->String()).size());
    // The next word within the paragraph, read to its end in one call; a word never goes
    // past it.
    if (range_->GoToEndOfParagraph()) {
        const QString stretch = QString::fromStdString(range_->String());
        // With "#=" selected in "#=Name x", had is 2 and "Name x" gives 5, so the range is set to
        // 7 characters.
        const int n = WordLength(stretch.mid(had));
        range_->CollapseToStart();
        range_->GoRight(had + n, true);
        if (n > 0)
            return 1;
    }
    // At the end of a paragraph, a cell or the text: one character is the word.
    range_->CollapseToStart();
    range_->GoRight(had, true);
    return range_->GoRight(1, true) ? 1 : 0;
}

void WordSelection::ReplaceStart(int count, const std::string& text)
{
    if (note_ >= 0) {
        QString note = QString::fromStdString(word_.Comments()[note_]);
        note.replace(start_, count, QString::fromStdString(text));
        word_.Comments()[note_] = note.toStdString();
        // The selection shrinks to the new text: putting "-" for 2 characters of "#=Name" leaves
        // "-Name" with only "-" selected.
        end_ = start_ + int(QString::fromStdString(text).size());
        return;
    }
    // The range is cut to its first count characters before the text is set, so whatever was
    // selected beyond them stays in the document.
    range_->CollapseToStart();
    range_->GoRight(count, true);
    range_->SetString(text);
}

void WordApplication::DocumentsOpen(const std::string& fileName, bool, bool, bool, const std::string&,
                                    const std::string&, bool)
{
    // Visible is read only here, so it has to be set before opening.
    document_ = office_->LoadComponentFromURL(FileUrl(fileName), {{"Hidden", !Visible}});
    if (!document_)
        throw OfficeError("the document was not loaded");
    comments_.clear();
    for (const TextField& f : document_->TextFields())
        if (f.IsAnnotation)
            comments_.push_back(f.Content);
}

void WordApplication::PrintOut(bool)
{
    if (!document_)
        throw OfficeError("no document");
    // Export comes before the printer check and so works without a printer.
    if (!PdfUrl.empty()) {
        document_->StorePdf(PdfUrl);
        return;
    }
    const std::string printer = document_->PrinterName();
    if (printer.empty() || printer == "Generic Printer")
        throw OfficeError("no printer");
    document_->Print({{"CopyCount", 1}, {"Wait", true}});
}

void WordApplication::Quit(int)
{
    selection_.range_.reset();
    if (document_) {
        // document_ is emptied before Close runs, so if Close throws, a second Quit finds nothing
        // left to close.
        std::unique_ptr<IDocument> doc = std::move(document_);
        doc->Close();
    }
}

} // namespace office
