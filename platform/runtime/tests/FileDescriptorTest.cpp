/*
 * Checks that a descriptor owner closes what it lets go and keeps what it takes, using real pipes
 * and asking the kernel whether a number is still open. A table of operations runs on a fresh pipe
 * per case and is judged twice, while the owners live and after they are gone. The other tests
 * cover the result of an explicit close and streams that fail to lock their file.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "FileDescriptor.h"
#include "Streams.h"

namespace {

// F_GETFD changes nothing and fails for a number that is not open, so -1 means closed.
bool IsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

std::set<std::string> OpenDescriptors()
{
    // The listing's own descriptor can show up in the set. As the lowest free number is handed
    // out, two listings still match when nothing was left open between them.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        names.insert(entry.path().filename().string());
    return names;
}

} // namespace

TEST(FileDescriptor, WhatAnOwnerLetsGoIsClosedAndWhatItTakesIsKept)
{
    enum THeld { Nothing, First, Other };
    struct Case {
        const char* name;
        // The owner holds the first end of a pipe; the other end is given raw. The result is a
        // second owner, kept to the end of the case.
        std::function<TFileDescriptor(TFileDescriptor& owner, int other)> act;
        THeld owner, result;
        bool otherOpen;
    };
    const Case cases[] = {
        {"Reset", [](TFileDescriptor& o, int) { o.Reset(); return TFileDescriptor(); }, Nothing, Nothing, true},
        {"Reset to another", [](TFileDescriptor& o, int other) { o.Reset(other); return TFileDescriptor(); },
         Other, Nothing, true},
        {"Close", [](TFileDescriptor& o, int) { EXPECT_EQ(o.Close(), 0); return TFileDescriptor(); },
         Nothing, Nothing, true},
        {"moved out", [](TFileDescriptor& o, int) { return TFileDescriptor(std::move(o)); }, Nothing, First, true},
        {"assigned a moved one",
         [](TFileDescriptor& o, int other) { o = TFileDescriptor(other); return TFileDescriptor(); },
         Other, Nothing, true},
        {"moved over a holder",
         [](TFileDescriptor& o, int other) {
             // The holder owns the other end first, so taking over o's descriptor must close that
             // end: the case expects First in the result and otherOpen false.
             TFileDescriptor holder(other);
             holder = std::move(o);
             return holder;
         },
         Nothing, First, false},
        {"moved into itself",
         [](TFileDescriptor& o, int) {
             TFileDescriptor& same = o;
             o = std::move(same);
             return TFileDescriptor();
         },
         First, Nothing, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        // Indexed by THeld, so the order here must follow the enum: Nothing is -1, First is
        // ends[0], Other is ends[1].
        const int fdOf[] = {-1, ends[0], ends[1]};
        {
            TFileDescriptor owner(ends[0]);
            TFileDescriptor result = c.act(owner, ends[1]);
            EXPECT_EQ(owner.Get(), fdOf[c.owner]);
            EXPECT_EQ(bool(owner), c.owner != Nothing);
            EXPECT_EQ(result.Get(), fdOf[c.result]);
            EXPECT_EQ(IsOpen(ends[0]), c.owner == First || c.result == First);
            EXPECT_EQ(IsOpen(ends[1]), c.otherOpen);
        }
        // Both owners are gone here, so the first end is closed whichever of them held it.
        EXPECT_FALSE(IsOpen(ends[0]));
        const bool otherOwned = c.owner == Other || c.result == Other;
        // After "Reset" the other end is open and unowned, so the raw close below has to release
        // it; after "Reset to another" its owner has already closed it.
        EXPECT_EQ(IsOpen(ends[1]), c.otherOpen && !otherOwned);
        if (IsOpen(ends[1]))
            ::close(ends[1]);
    }
}

TEST(FileDescriptor, CloseGivesCloseResult)
{
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    TFileDescriptor open(ends[0]);
    EXPECT_EQ(open.Close(), 0);
    EXPECT_FALSE(open);
    EXPECT_FALSE(IsOpen(ends[0]));
    EXPECT_EQ(open.Close(), 0) << "nothing held counts as closed";

    // A descriptor closed behind the owner's back: the failure reaches the caller.
    TFileDescriptor stale(ends[1]);
    ::close(ends[1]);
    // Cleared first, so that the EBADF below can only come from this Close.
    errno = 0;
    EXPECT_EQ(stale.Close(), -1);
    EXPECT_EQ(errno, EBADF);
    EXPECT_FALSE(stale);
}

TEST(FileDescriptor, StreamThatCannotTakeItsLockLeavesNoDescriptorOpen)
{
    const std::string path =
        (std::filesystem::temp_directory_path() / ("fd-lock-" + std::to_string(::getpid()))).string();
    TFileStream holder(path, fmCreate);
    const auto before = OpenDescriptors();
    // The holder keeps its lock to the end of the test, so both attempts raise from the
    // constructor and no finished stream remains to close anything later.
    EXPECT_THROW(TFileStream(path, fmCreate), EFCreateError);
    EXPECT_THROW(TFileStream(path, fmOpenReadWrite | fmShareExclusive), EFOpenError);
    EXPECT_EQ(OpenDescriptors(), before);
    std::filesystem::remove(path);
}
