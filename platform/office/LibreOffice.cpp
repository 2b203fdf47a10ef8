/*
 * Starts a headless LibreOffice process, connects to it over a named pipe and drives its text
 * documents through UNO. The constructor spawns the process in a group of its own and retries the
 * connection until it answers; Stop asks the office to end and falls back on signals. Loading
 * yields a UnoDocument, which edits, prints and exports, and hands out a UnoRange for found text.
 * UNO exceptions raised in these calls reach the caller as OfficeError. One office is kept for the
 * whole program behind sharedLock, replaced once its process has died and ended at exit.
 */
#include "LibreOffice.h"

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/bridge/XUnoUrlResolver.hpp>
#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/container/NoSuchElementException.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/DispatchHelper.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XDispatchHelper.hpp>
#include <com/sun/star/frame/XDispatchProvider.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/text/XBookmarksSupplier.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XParagraphCursor.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextFieldsSupplier.hpp>
#include <com/sun/star/text/XTextViewCursor.hpp>
#include <com/sun/star/text/XTextViewCursorSupplier.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XReplaceable.hpp>
#include <com/sun/star/util/XReplaceDescriptor.hpp>
#include <com/sun/star/view/XPrintable.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <rtl/ustring.hxx>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

using namespace com::sun::star;
using rtl::OUString;
using rtl::OString;
using com::sun::star::uno::Reference;
using com::sun::star::uno::UNO_QUERY;
using com::sun::star::uno::UNO_QUERY_THROW;


namespace office {
namespace {

// The length is passed along, so a zero byte inside the text does not cut it short.
OUString U(const std::string& s) { return OUString(s.data(), sal_Int32(s.size()), RTL_TEXTENCODING_UTF8); }
std::string S(const OUString& s) { const OString u = OUStringToOString(s, RTL_TEXTENCODING_UTF8); return std::string(u.getStr(), u.getLength()); }

// Paragraph ends read as the template language has them.
std::string TextOfRange(const OUString& s)
{
    std::string t = S(s);
    std::string out;
    out.reserve(t.size());
    // The "\r" of a "\r\n" pair is skipped and its "\n" then becomes "\r", so "a\r\nb\nc" reads as
    // "a\rb\rc". Going byte by byte is sound in UTF-8, where no part of a longer character equals
    // either of them.
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n')
            continue;
        out += t[i] == '\n' ? '\r' : t[i];
    }
    return out;
}

// A character that goes on a name: a letter, a digit or "_".
bool IsNameCharacter(sal_uInt32 c) { return c == '_' || QChar::isLetterOrNumber(char32_t(c)); }

// Turns a UNO exception into the OfficeError that callers expect. As it does not return, a method
// with a result may end in a catch that calls it.
[[noreturn]] void Fail(const uno::Exception& e) { throw OfficeError(S(e.Message).empty() ? "office error" : S(e.Message)); }

// Whole numbers go as the smallest integer that holds them, as automation passes them.
uno::Any ToAny(const PropertyVariant& v)
{
    if (const int* i = std::get_if<int>(&v)) {
        // 3 goes as a 16-bit integer, 40000 as a 32-bit one.
        if (*i >= -32768 && *i <= 32767)
            return uno::Any(sal_Int16(*i));
        return uno::Any(sal_Int32(*i));
    }
    if (const bool* b = std::get_if<bool>(&v))
        return uno::Any(*b);
    return uno::Any(U(std::get<std::string>(v)));
}

uno::Sequence<beans::PropertyValue> ToSequence(const PropertyValues& values)
{
    uno::Sequence<beans::PropertyValue> seq(sal_Int32(values.size()));
    auto* p = seq.getArray();
    for (size_t i = 0; i < values.size(); ++i) {
        p[i].Name = U(values[i].Name);
        p[i].Value = ToAny(values[i].Value);
    }
    return seq;
}

// Both references stand for the same found place; paragraph_ is empty when the office's answer is
// no paragraph cursor.
class UnoRange : public ITextRange {
public:
    UnoRange(Reference<text::XTextCursor> cursor, Reference<text::XParagraphCursor> paragraph)
        : cursor_(std::move(cursor)), paragraph_(std::move(paragraph)) {}
    std::string String() override
    {
        try { return TextOfRange(cursor_->getString()); } catch (const uno::Exception& e) { Fail(e); }
    }
    void SetString(const std::string& text) override
    {
        try { cursor_->setString(U(text)); } catch (const uno::Exception& e) { Fail(e); }
    }
    bool GoRight(int count, bool extend) override
    {
        try { return cursor_->goRight(sal_Int16(count), extend); } catch (const uno::Exception& e) { Fail(e); }
    }
    void CollapseToStart() override
    {
        try { cursor_->collapseToStart(); } catch (const uno::Exception& e) { Fail(e); }
    }
    bool GoToEndOfParagraph() override
    {
        // Without a paragraph cursor nothing moves and the answer is false. With one, the true
        // below stretches the selection to the paragraph's end and keeps its start.
        if (!paragraph_.is())
            return false;
        try { return paragraph_->gotoEndOfParagraph(true); } catch (const uno::Exception& e) { Fail(e); }
    }

private:
    Reference<text::XTextCursor> cursor_;
    Reference<text::XParagraphCursor> paragraph_;
};

// Every call goes over the bridge to the office and back, so what stays the same for the
// document (its search descriptor, frame, dispatcher, bookmark list) is asked for once.
// While the templates are filled the document's views are not kept up to date (nobody looks
// at a hidden document); printing and export lay it out.
class UnoDocument : public IDocument {
public:
    UnoDocument(Reference<lang::XComponent> doc, Reference<uno::XComponentContext> context)
        : doc_(std::move(doc)), context_(std::move(context))
    {
        try {
            Reference<frame::XModel> model(doc_, UNO_QUERY);
            if (model.is()) {
                model->lockControllers();
                // Set only after the lock succeeded, so Unlock releases just what was taken.
                locked_ = true;
            }
        } catch (const uno::Exception&) {
            // An office without these still fills the document, only more slowly.
        }
    }
    // Nothing is closed here: the document stays open in the office until Close is called.
    ~UnoDocument() override = default;

    std::unique_ptr<ITextRange> FindFirst(const std::string& text) override
    {
        try {
            if (!descriptor_.is()) {
                if (!replaceable_.is())
                    replaceable_.set(doc_, UNO_QUERY_THROW);
                // Made once and kept, with regular expressions off so that a marker's special
                // characters are taken as they are.
                descriptor_ = replaceable_->createReplaceDescriptor();
                Reference<beans::XPropertySet>(descriptor_, UNO_QUERY_THROW)
                    ->setPropertyValue("SearchRegularExpression", uno::Any(false));
                search_.set(descriptor_, UNO_QUERY_THROW);
            }
            // A pass searches for its marker again and again.
            if (const OUString search = U(text); search != searched_) {
                // The text is remembered only after the office took it, so a call that failed is
                // made again next time.
                descriptor_->setSearchString(search);
                searched_ = search;
            }
            // The search starts from the beginning of the document on every call. A caller that
            // loops has to change or remove the found text, or it gets the same place again.
            const Reference<uno::XInterface> answer = replaceable_->findFirst(search_);
            if (!answer.is())
                return nullptr;
            // The office's found ranges are paragraph cursors: one question for both.
            Reference<text::XParagraphCursor> paragraph(answer, UNO_QUERY);
            Reference<text::XTextCursor> found;
            if (paragraph.is())
                found.set(paragraph.get());
            else
                found.set(answer, UNO_QUERY);
            // A found thing that is no text cursor, such as a selected object, counts as nothing
            // found.
            if (!found.is())
                return nullptr;
            return std::make_unique<UnoRange>(found, paragraph);
        } catch (const uno::Exception& e) {
            Fail(e);
        }
    }
    void ExecuteSearch(const PropertyValues& arguments) override
    {
        try {
            if (!frame_.is()) {
                Reference<frame::XModel> model(doc_, UNO_QUERY_THROW);
                // The dispatcher works on a frame, as a menu command does, so the document needs a
                // controller here even though it is hidden.
                frame_.set(model->getCurrentController()->getFrame(), UNO_QUERY_THROW);
                dispatcher_ = frame::DispatchHelper::create(context_);
            }
            dispatcher_->executeDispatch(frame_, ".uno:ExecuteSearch", "", 0, ToSequence(arguments));
        } catch (const uno::Exception& e) {
            Fail(e);
        }
    }
    int ReplaceAll(const std::string& find, const std::string& replacement, bool wholeName) override
    {
        try {
            if (!replaceable_.is())
                replaceable_.set(doc_, UNO_QUERY_THROW);
            // A descriptor apart from FindFirst's. If both used one, the text set here would
            // replace the marker while searched_ still named it, and the next FindFirst would skip
            // setting it and look for the wrong text.
            if (!replace_.is())
                replace_ = replaceable_->createReplaceDescriptor();
            const OUString what = U(find);
            replace_->setSearchString(what);
            const Reference<util::XSearchDescriptor> search(replace_.get());
            // A plain search, found place by found place, with the ends of a name looked at
            // here: the office's replaceAll and its regular expressions cost some milliseconds
            // even where they find one place or none. Each search goes on after the text
            // just put in, never into it.
            sal_Int32 first = 0, last = what.getLength();
            // An offset of 0 reads the character at first; -1 steps back from the end and reads
            // the last one. Whole code points are read, so a letter made of two UTF-16 units is
            // judged as one. The empty text is kept out, as it has no character to read.
            const bool checkBefore = wholeName && !what.isEmpty() && IsNameCharacter(what.iterateCodePoints(&first, 0));
            const bool checkAfter = wholeName && !what.isEmpty() && IsNameCharacter(what.iterateCodePoints(&last, -1));
            const OUString with = U(replacement);
            int count = 0;
            // The limit counts replacements, not places passed over, and bounds a run that would
            // otherwise not end.
            for (Reference<uno::XInterface> found = replaceable_->findFirst(search); found.is() && count < 20000;) {
                Reference<text::XTextCursor> range(found, UNO_QUERY_THROW);
                bool whole = true;
                // The selection is stretched by one character to see what follows: for "Name"
                // found in "Names" it reads "Names", and the rest, "s", is a letter, so the place
                // is left alone. At the end of the text goRight answers false and the place counts
                // as whole.
                if (checkAfter && range->goRight(1, true)) {
                    const OUString t = range->getString();
                    // The cut is held within t, since copying from past the end of a string is not
                    // allowed.
                    const OUString next = t.copy(std::min(what.getLength(), t.getLength()));
                    sal_Int32 start = 0;
                    // A note's anchor or a field reads as nothing: it ends the name.
                    whole = next.isEmpty() || !IsNameCharacter(next.iterateCodePoints(&start, 0));
                    // Takes the extra character off again; otherwise setString would replace it
                    // along with the name.
                    range->goLeft(1, true);
                }
                if (whole && checkBefore) {
                    // A second cursor looks to the left, so the found range keeps its bounds. It
                    // is made from the range's own text, as the place may lie in a table cell or a
                    // header rather than the body. For "Name" in "MyName" it reads "y" and the
                    // place is refused.
                    Reference<text::XTextCursor> before = range->getText()->createTextCursorByRange(range->getStart());
                    if (before->goLeft(1, true)) {
                        const OUString t = before->getString();
                        sal_Int32 start = 0;
                        whole = t.isEmpty() || !IsNameCharacter(t.iterateCodePoints(&start, 0));
                    }
                }
                if (whole) {
                    range->setString(with);
                    ++count;
                }
                // A refused place is still covered by range, so the search goes on behind it and
                // does not find it again.
                found = replaceable_->findNext(range, search);
            }
            return count;
        } catch (const uno::Exception& e) {
            Fail(e);
        }
    }
    int BookmarkCount() override
    {
        try { return Bookmarks()->getCount(); } catch (const uno::Exception& e) { Fail(e); }
    }
    std::string BookmarkName(int index) override
    {
        try {
            // The index runs from 0 to BookmarkCount() - 1; one outside raises in the office and
            // arrives as OfficeError.
            Reference<container::XNamed> named(Bookmarks()->getByIndex(index), UNO_QUERY_THROW);
            return S(named->getName());
        } catch (const uno::Exception& e) {
            Fail(e);
        }
    }
    void SetBookmarkText(int index, const std::string& text) override
    {
        try {
            Reference<text::XTextContent> content(Bookmarks()->getByIndex(index), UNO_QUERY_THROW);
            // The anchor is the stretch of text the bookmark covers, so the new text takes the
            // place of the old.
            content->getAnchor()->setString(U(text));
        } catch (const uno::Exception& e) {
            Fail(e);
        }
    }
    std::vector<TextField> TextFields() override
    {
        std::vector<TextField> fields;
        try {
            Reference<text::XTextFieldsSupplier> supplier(doc_, UNO_QUERY_THROW);
            Reference<container::XEnumeration> e = supplier->getTextFields()->createEnumeration();
            // The end is the enumeration's NoSuchElementException: no question before each field.
            for (;;) {
                Reference<lang::XServiceInfo> info(e->nextElement(), UNO_QUERY);
                // Every field gets an entry, also one that is no annotation; only annotations have
                // their content fetched, which saves the calls for the others.
                TextField f;
                f.IsAnnotation = info.is() && info->supportsService("com.sun.star.text.TextField.Annotation");
                if (f.IsAnnotation) {
                    OUString content;
                    Reference<beans::XPropertySet>(info, UNO_QUERY_THROW)->getPropertyValue("Content") >>= content;
                    f.Content = TextOfRange(content);
                }
                fields.push_back(f);
            }
        } catch (const container::NoSuchElementException&) {
            // The end of the enumeration.
        } catch (const uno::Exception& e) {
            Fail(e);
        }
        // Reached only through the exception at the end of the enumeration. Its catch has to stand
        // before the general one, as NoSuchElementException is itself a uno::Exception and would
        // otherwise be reported as an error.
        return fields;
    }
    std::string PrinterName() override
    {
        try {
            Reference<view::XPrintable> printable(doc_, UNO_QUERY_THROW);
            for (const beans::PropertyValue& p : printable->getPrinter())
                if (p.Name == "Name") {
                    OUString name;
                    p.Value >>= name;
                    return S(name);
                }
            // No printer name among the properties: an empty text, not an error.
            return {};
        } catch (const uno::Exception& e) {
            Fail(e);
        }
    }
    // Returns when the printer is no longer busy or after 600 waits of 100 ms, a little over a
    // minute. Running out of waits raises nothing.
    void Print(const PropertyValues& arguments) override
    {
        try {
            // The views have been locked since the document was loaded and must be live again
            // before pages are made from them.
            Unlock();
            // What the searches left selected would be printed alone.
            Reference<frame::XModel> model(doc_, UNO_QUERY_THROW);
            Reference<text::XTextViewCursorSupplier> views(model->getCurrentController(), UNO_QUERY);
            if (views.is())
                views->getViewCursor()->gotoStart(false);
            Reference<view::XPrintable> printable(doc_, UNO_QUERY_THROW);
            printable->print(ToSequence(arguments));
            // The office may still be laying the pages out for the printer; closing the
            // document then would print empty pages.
            for (int i = 0; i < 600 && PrinterBusy(printable); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        } catch (const uno::Exception& e) {
            Fail(e);
        }
    }
    void StorePdf(const std::string& url) override
    {
        try {
            Unlock();
            // Takes a URL, not a path; FileUrl makes one. storeToURL writes a copy and leaves the
            // document's own place and format as they were.
            Reference<frame::XStorable>(doc_, UNO_QUERY_THROW)
                ->storeToURL(U(url), ToSequence({{"FilterName", std::string("writer_pdf_Export")}}));
        } catch (const uno::Exception& e) {
            Fail(e);
        }
    }
    std::string Text() override
    {
        try {
            // Reading the text ends the locked state too, so edits after this call run with the
            // views kept up to date. The text read is the main body, without headers, footers or
            // frames.
            Unlock();
            return TextOfRange(Reference<text::XTextDocument>(doc_, UNO_QUERY_THROW)->getText()->getString());
        } catch (const uno::Exception& e) {
            Fail(e);
        }
    }
    void Close() override
    {
        try {
            Unlock();
            Reference<util::XCloseable> closeable(doc_, UNO_QUERY);
            // True hands the duty of closing to whoever objects: the office then closes the
            // document when that party is done, and the objection arrives here as an exception.
            if (closeable.is())
                closeable->close(true);
            else if (doc_.is())
                doc_->dispose();
        } catch (const uno::Exception& e) {
            // The reference is dropped after a failure as well, so a second Close finds neither a
            // lock nor a document and does nothing.
            doc_.clear();
            Fail(e);
        }
        doc_.clear();
    }

private:
    static bool PrinterBusy(const Reference<view::XPrintable>& printable)
    {
        for (const beans::PropertyValue& p : printable->getPrinter())
            if (p.Name == "IsBusy") {
                bool busy = false;
                p.Value >>= busy;
                return busy;
            }
        // A printer that does not tell its state counts as not busy, so Print does not wait for
        // it.
        return false;
    }
    // The list follows the document's bookmarks as they change.
    Reference<container::XIndexAccess> Bookmarks()
    {
        if (!bookmarks_.is()) {
            Reference<text::XBookmarksSupplier> supplier(doc_, UNO_QUERY_THROW);
            bookmarks_.set(supplier->getBookmarks(), UNO_QUERY_THROW);
        }
        return bookmarks_;
    }
    void Unlock()
    {
        if (!locked_)
            return;
        // Cleared before the call, so the lock is released at most once even if the call fails.
        locked_ = false;
        Reference<frame::XModel>(doc_, UNO_QUERY_THROW)->unlockControllers();
    }
    Reference<lang::XComponent> doc_;
    Reference<uno::XComponentContext> context_;
    bool locked_ = false;
    Reference<util::XReplaceable> replaceable_;
    Reference<util::XReplaceDescriptor> descriptor_;
    Reference<util::XSearchDescriptor> search_;
    OUString searched_;
    Reference<util::XReplaceDescriptor> replace_;
    Reference<frame::XDispatchProvider> frame_;
    Reference<frame::XDispatchHelper> dispatcher_;
    Reference<container::XIndexAccess> bookmarks_;
};

std::atomic<int> pipeCounter{0};

} // namespace

// The office's process, its profile folder and the connection to it. Stop must run before this is
// destroyed, because the destructor only removes the folder and drops the references.
struct LibreOffice::Impl {
    pid_t pid = -1;
    // With a profile of its own the started office is a separate one; with a shared profile
    // LibreOffice would pass the request to an office already running and end. The folder is
    // deleted with this object.
    QTemporaryDir profile{QDir::tempPath() + "/pelorin-office-XXXXXX"};
    Reference<uno::XComponentContext> local;
    Reference<uno::XComponentContext> context;
    Reference<frame::XDesktop2> desktop;

    // Set once the process's end was collected. From then on the system may give its number to
    // another process, so it is not waited for again.
    bool reaped = false;

    bool Alive()
    {
        if (pid <= 0 || reaped)
            return false;
        int status = 0;
        // WNOHANG answers 0 at once while the process runs. When it has ended, this call also
        // collects it, so Alive changes reaped.
        if (waitpid(pid, &status, WNOHANG) == pid)
            reaped = true;
        return !reaped;
    }
    // Some process of the office's group is left.
    bool GroupLeft()
    {
        // Collects an ended launcher first: an uncollected process still belongs to its group and
        // would make the group look alive.
        Alive();
        // Signal 0 sends nothing and only tests whether the group exists. The group's number is
        // pid because the constructor starts the process as the leader of a new group.
        return pid > 0 && kill(-pid, 0) == 0;
    }
    void Stop()
    {
        bool asked = false;
        if (desktop.is() && Alive()) {
            try {
                // The office may refuse and answer false; it then gets SIGTERM below, as when it
                // could not be asked.
                asked = desktop->terminate();
            } catch (...) {
            }
        }
        // The remote references go before the bridge is disposed, as giving them back is itself a
        // call over it.
        desktop.clear();
        context.clear();
        try {
            Reference<lang::XComponent> bridge(local, UNO_QUERY);
            if (bridge.is())
                bridge->dispose();
        } catch (...) {
        }
        local.clear();
        // The process was not started or was stopped before; only the references had to be
        // cleared.
        if (pid <= 0)
            return;
        // Asked to end, it has five seconds (one when it could not be asked); then the
        // launcher and the office are ended by force.
        if (!asked && GroupLeft())
            kill(-pid, SIGTERM);
        for (int i = 0; i < (asked ? 50 : 10) && GroupLeft(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (GroupLeft())
            kill(-pid, SIGKILL);
        // Waiting without WNOHANG does not hang: a launcher not yet collected still counts in its
        // group, so SIGKILL was sent just above. The wait keeps it from staying behind as a
        // zombie.
        if (!reaped) {
            int status = 0;
            waitpid(pid, &status, 0);
        }
        // Makes a further Stop return early and keeps the old number from being signalled.
        pid = -1;
    }
};

LibreOffice::LibreOffice(const LibreOfficeOptions& options) : impl_(std::make_unique<Impl>())
{
    const std::string program = options.Program.empty() ? FindOfficeProgram() : options.Program;
    if (program.empty())
        throw OfficeError("LibreOffice is not installed");
    if (!impl_->profile.isValid())
        throw OfficeError("no folder for the office's profile");
    // The process number keeps programs apart and the counter keeps offices within one program
    // apart: "pelorin-4711-1", then "pelorin-4711-2".
    const std::string pipe = "pelorin-" + std::to_string(getpid()) + "-" + std::to_string(++pipeCounter);
    const std::string profileUrl = FileUrl(impl_->profile.path().toStdString());
    // The pipe's name and the part after it must match the address resolved below, or the
    // connection is not found.
    std::vector<std::string> args = {program,        "--headless",  "--invisible", "--nologo",
                                     "--norestore",  "--nodefault", "--nolockcheck",
                                     "-env:UserInstallation=" + profileUrl,
                                     "--accept=pipe,name=" + pipe + ";urp;StarOffice.ComponentContext"};
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which must stay unchanged until the spawn; the
    // null pointer ends the list.
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // A group number of 0 makes the new process the leader of its own group. Stop can then signal
    // the launcher and what it started without reaching this program.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    // The program must be given as a path, since posix_spawn does not search PATH.
    const int rc = posix_spawn(&impl_->pid, program.c_str(), nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        // After a failed spawn the number is not defined, and a stray one could later be
        // signalled.
        impl_->pid = -1;
        throw OfficeError("LibreOffice could not be started: " + program);
    }
    // From here on the process runs. If the constructor throws, the destructor does not run, so
    // both handlers below call Stop themselves.
    try {
        // Without it the bootstrap finds no UNO types and fails.
        setenv("URE_BOOTSTRAP", "vnd.sun.star.pathname:/usr/lib/libreoffice/program/fundamentalrc", 0);
        impl_->local = cppu::defaultBootstrap_InitialComponentContext();
        Reference<bridge::XUnoUrlResolver> resolver = bridge::UnoUrlResolver::create(impl_->local);
        // A steady clock, so that setting the system's time neither shortens nor stretches the
        // wait.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.StartTimeoutMs);
        for (;;) {
            try {
                // Until the office has opened its pipe this raises NoConnectException, which means
                // try again; any other exception ends the start.
                Reference<uno::XComponentContext> remote(
                    resolver->resolve(U("uno:pipe,name=" + pipe + ";urp;StarOffice.ComponentContext")),
                    UNO_QUERY_THROW);
                impl_->context = remote;
                impl_->desktop = frame::Desktop::create(remote);
                break;
            } catch (const connection::NoConnectException&) {
                if (!impl_->Alive())
                    throw OfficeError("LibreOffice ended before it answered");
                // Looked at after an attempt, so the connection is tried at least once even with a
                // timeout of 0.
                if (std::chrono::steady_clock::now() > deadline)
                    throw OfficeError("LibreOffice did not answer in time");
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
    } catch (const uno::Exception& e) {
        // Stops first, as Fail does not come back.
        impl_->Stop();
        Fail(e);
    } catch (...) {
        impl_->Stop();
        throw;
    }
}

// The office has ended before impl_ goes and its profile folder is deleted.
LibreOffice::~LibreOffice() { impl_->Stop(); }

bool LibreOffice::Alive() const { return impl_->Alive(); }

int LibreOffice::ProcessId() const { return impl_->pid; }

std::unique_ptr<IDocument> LibreOffice::LoadComponentFromURL(const std::string& url, const PropertyValues& arguments)
{
    try {
        Reference<frame::XComponentLoader> loader(impl_->desktop, UNO_QUERY_THROW);
        // "_blank" opens a new frame, so documents loaded before stay as they are.
        Reference<lang::XComponent> doc =
            loader->loadComponentFromURL(U(url), "_blank", 0, ToSequence(arguments));
        if (!doc.is())
            throw OfficeError("the document was not loaded");
        // A spreadsheet or a picture is no template.
        if (!Reference<text::XTextDocument>(doc, UNO_QUERY).is()) {
            // Closed before the error is raised, since otherwise it would stay open and unseen in
            // the office.
            Reference<util::XCloseable> c(doc, UNO_QUERY);
            if (c.is())
                c->close(true);
            throw OfficeError("not a text document");
        }
        // The document does not keep this LibreOffice alive; whoever holds it must hold the office
        // too until it is closed.
        return std::make_unique<UnoDocument>(doc, impl_->context);
    } catch (const uno::Exception& e) {
        Fail(e);
    }
}

} // namespace office

extern "C" void pelorin_office_shutdown();

namespace office {
namespace {
// Guards the shared slot and the making of the office in it.
std::mutex sharedLock;
// Never destroyed: at the end of the process the kept office is ended by EndAtExit, while the
// parts of the office's bridge that it talks through still stand.
std::shared_ptr<LibreOffice>& SharedSlot()
{
    static auto* slot = new std::shared_ptr<LibreOffice>();
    return *slot;
}

void EndAtExit() { pelorin_office_shutdown(); }

// Exit handlers run in the reverse order of their making, and the bridge's libraries are
// loaded when the first office is started, so their own ends would come before one made
// earlier and the office could no longer be asked to end. The application object's end
// comes first of all.
void EndWithTheProgram()
{
    // A later office may load more of the bridge; a few handlers are enough, the later ones
    // find nothing left to end.
    static std::atomic<int> made{0};
    // Counts over the whole program, so the first eight offices started add one handler each.
    if (made++ < 8)
        std::atexit(EndAtExit);
    // Changed only with sharedLock held, as pelorin_office_shared calls this inside its lock. The
    // routine is added once for an application object, and again when a different one has taken
    // its place.
    static QCoreApplication* withApplication = nullptr;
    if (QCoreApplication* app = QCoreApplication::instance(); app && app != withApplication) {
        withApplication = app;
        qAddPostRoutine(EndAtExit);
    }
}
} // namespace
} // namespace office

// The entries that the program looks up when it first prints (OfficeLoader.cpp).
extern "C" void pelorin_office_shared(const office::LibreOfficeOptions& options, std::shared_ptr<office::IOffice>& office)
{
    // Held during the whole start, so callers that come at the same time wait and then share one
    // office.
    std::lock_guard<std::mutex> lock(office::sharedLock);
    auto& slot = office::SharedSlot();
    // An office that crashed or was ended from outside is dropped here, and a new one is started
    // below.
    if (slot && !slot->Alive())
        slot.reset();
    if (!slot) {
        // If the start raises, the slot stays empty and the next call tries again.
        slot = std::make_shared<office::LibreOffice>(options);
        office::EndWithTheProgram();
    }
    office = slot;
}

extern "C" void pelorin_office_shutdown()
{
    // The office is moved out under the lock but let go after it, so its end, which may take
    // seconds, does not hold up other callers. If someone still holds a reference, it runs on
    // until that one is dropped. A repeated call finds an empty slot and does nothing.
    std::shared_ptr<office::LibreOffice> office;
    {
        std::lock_guard<std::mutex> lock(office::sharedLock);
        office = std::move(office::SharedSlot());
    }
}
