/*
 * Runs TDataSet through TListDataSet, whose rows lie in memory, and checks moving, refusals,
 * events, field buffers and the notices sent to data links. The fixture offers three records, the
 * second with a null NAME, and leaves opening to each test. Where notices matter, a recording link
 * is attached to a source and the source to the dataset, and the whole log is compared. The last
 * test covers chains of master and detail and the order in which linked objects may be destroyed.
 */
#include <gtest/gtest.h>

#include <memory>

#include "DataSource.h"
#include "ListDataSet.h"

namespace {
using Log = std::vector<std::string>;

// A link that writes down what it is told.
class TRecordingLink : public TDataLink {
public:
    // Keeps a reference, so the log must be declared before the link and outlive it.
    explicit TRecordingLink(Log& log) : log_(log) {}

protected:
    void ActiveChanged() override { log_.push_back(Active() ? "active" : "inactive"); }
    void DataSetChanged() override { log_.push_back("changed"); }
    void DataSetScrolled(int distance) override { log_.push_back("scrolled " + std::to_string(distance)); }
    // A null field stands for the record as a whole and is logged as a dash.
    void RecordChanged(TField* field) override { log_.push_back("record " + (field ? field->FieldName() : "-")); }

private:
    Log& log_;
};

class DataSet : public testing::Test {
protected:
    void SetUp() override
    {
        data.columns = {"ID", "NAME"};
        data.rows = {{Variant(1), Variant("one")}, {Variant(2), Variant::Null()}, {Variant(3), Variant("three")}};
    }
    // Moves the dataset itself and leaves it at its end, so a test that needs the position must
    // move again.
    std::vector<Variant> Ids()
    {
        std::vector<Variant> out;
        for (data.First(); !data.Eof(); data.Next())
            out.push_back(data.FieldByName("ID")->AsVariant());
        return out;
    }
    TListDataSet data;
};

// Compares the message in full, including any name in front. An error of another type is not
// caught here and fails the test.
void ExpectError(const std::function<void()>& fn, const std::string& message)
{
    try {
        fn();
        ADD_FAILURE() << "no error, expected: " << message;
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message, message);
    }
}
}

TEST_F(DataSet, OpensOnTheFirstRecordAndWalksBothWays)
{
    data.Open();
    EXPECT_TRUE(data.Active());
    EXPECT_EQ(data.State(), dsBrowse);
    EXPECT_TRUE(data.Bof());
    EXPECT_FALSE(data.Eof());
    EXPECT_EQ(data.FieldCount(), 2);
    EXPECT_EQ(data.RecNo(), 0);

    // Bof and Eof report a move that ran into the edge, not merely standing on the edge record.
    // The second "next" reaches record 3 with Eof still false; the third stays on 3 and sets it.
    // "first" and "last" set their flag at once.
    struct Step {
        const char* move;
        int id;
        bool bof, eof;
    } steps[] = {
        {"next", 2, false, false}, {"next", 3, false, false}, {"next", 3, false, true},
        {"prior", 2, false, false}, {"prior", 1, false, false}, {"prior", 1, true, false},
        {"last", 3, false, true},  {"first", 1, true, false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.move);
        const std::string m = s.move;
        if (m == "next") data.Next();
        if (m == "prior") data.Prior();
        if (m == "last") data.Last();
        if (m == "first") data.First();
        // The column is "ID", so this also checks that field names are found without regard to
        // case.
        EXPECT_EQ(data.FieldByName("id")->AsInteger(), s.id);
        EXPECT_EQ(data.Bof(), s.bof);
        EXPECT_EQ(data.Eof(), s.eof);
    }
    // MoveBy returns the distance really moved: from record 1 of three, 5 is cut to 2, and then -5
    // is cut to -2.
    EXPECT_EQ(data.MoveBy(5), 2);
    EXPECT_EQ(data.MoveBy(-5), -2);
    EXPECT_EQ(Ids(), (std::vector<Variant>{Variant(1), Variant(2), Variant(3)}));
    data.Close();
    // The fields were made from the columns on opening, so they go on closing.
    EXPECT_EQ(data.FieldCount(), 0);
    EXPECT_TRUE(data.IsEmpty());
}

TEST_F(DataSet, AnEmptyDataSetIsAtItsBeginningAndEnd)
{
    data.rows.clear();
    data.Open();
    EXPECT_TRUE(data.IsEmpty());
    EXPECT_TRUE(data.Bof());
    EXPECT_TRUE(data.Eof());
    // Fields come from the columns, not the rows, so the lookup works without a record and the
    // value is null.
    EXPECT_TRUE(data.FieldByName("NAME")->IsNull());
    data.Next();
    data.Last();
    EXPECT_TRUE(data.Bof() && data.Eof());
}

TEST_F(DataSet, AUniDirectionalDataSetRefusesToGoBack)
{
    data.SetUniDirectional(true);
    data.Open();
    // Allowed because nothing has to be read again; after Next the same call is refused.
    data.First(); // still on the first record
    data.Next();
    const std::string refusal = "Operation not allowed on a unidirectional dataset";
    ExpectError([&] { data.Prior(); }, refusal);
    ExpectError([&] { data.Last(); }, refusal);
    ExpectError([&] { data.MoveBy(-1); }, refusal);
    ExpectError([&] { data.First(); }, refusal);
    ExpectError([&] { data.Refresh(); }, refusal);
    // The refused calls have left the dataset on its second record.
    EXPECT_EQ(data.FieldByName("ID")->AsInteger(), 2);
    // Record 0 exists, but GetRecordAt declines on a uni-directional dataset, so reading beside
    // the cursor yields an empty value.
    EXPECT_TRUE(data.ValueAt(0, data.FieldByName("ID")).IsEmpty());
}

TEST_F(DataSet, RefusesChangesAndUnknownFieldsWithItsName)
{
    // Being closed is reported ahead of being read-only.
    ExpectError([&] { data.Edit(); }, "Cannot perform this operation on a closed dataset");
    ExpectError([&] { data.Next(); }, "Cannot perform this operation on a closed dataset");
    data.Open();
    // The loop runs over member function pointers, so the four changing methods share one
    // expectation.
    for (auto change : {&TDataSet::Edit, &TDataSet::Insert, &TDataSet::Append, &TDataSet::Delete})
        ExpectError([&] { (data.*change)(); }, "Cannot modify a read-only dataset");
    data.SetName("qrDict");
    ExpectError([&] { data.Edit(); }, "qrDict: Cannot modify a read-only dataset");
    ExpectError([&] { data.FieldByName("NONE"); }, "qrDict: Field 'NONE' not found");
    EXPECT_FALSE(data.CanModify());
}

TEST_F(DataSet, EventsComeInTheirOrder)
{
    Log log;
    // The pairs hold pointers to event members. Each handler keeps its own copy of the name, since
    // the loop variable is gone by the time the event fires.
    for (auto [event, name] : {std::pair{&TDataSet::BeforeOpen, "BeforeOpen"}, {&TDataSet::AfterOpen, "AfterOpen"},
                               {&TDataSet::BeforeClose, "BeforeClose"}, {&TDataSet::AfterClose, "AfterClose"},
                               {&TDataSet::BeforeScroll, "BeforeScroll"}, {&TDataSet::AfterScroll, "AfterScroll"},
                               {&TDataSet::BeforeRefresh, "BeforeRefresh"}, {&TDataSet::AfterRefresh, "AfterRefresh"}})
        data.*event = [&log, name = std::string(name)](TDataSet* d) { log.push_back(name); };
    data.Open();
    data.Next();
    data.Refresh();
    data.Close();
    // Opening gives an AfterScroll without a BeforeScroll, because there was no record to leave.
    // Refresh and Close fire no scroll events.
    EXPECT_EQ(log, (Log{"BeforeOpen", "AfterOpen", "AfterScroll", "BeforeScroll", "AfterScroll", "BeforeRefresh",
                        "AfterRefresh", "BeforeClose", "AfterClose"}));
}

TEST_F(DataSet, LinksHearOpeningMovingWritingAndClosing)
{
    Log log;
    TDataSource source(nullptr);
    TRecordingLink link(log);
    std::vector<std::string> changes;
    source.OnDataChange = [&](TObject*, TField* f) { changes.push_back(f ? f->FieldName() : "-"); };
    link.SetDataSource(&source);
    source.SetDataSet(&data);
    EXPECT_FALSE(link.Active());
    data.Open();
    data.Next();
    data.FieldByName("NAME")->SetAsString("two");
    data.SetRecNo(0);
    data.Close();
    // A step with Next is heard as a distance, while SetRecNo resyncs the buffers and is heard as
    // a general change.
    EXPECT_EQ(log, (Log{"active", "scrolled 1", "record NAME", "changed", "inactive"}));
    EXPECT_EQ(changes, (std::vector<std::string>{"-", "NAME", "-"}));

    log.clear();
    data.Open();
    // To the link a disabled source looks like a closed dataset: it hears "inactive", misses the
    // move made meanwhile, and hears "active" once enabled.
    source.SetEnabled(false);
    data.Next();
    source.SetEnabled(true);
    TListDataSet other;
    other.columns = {"X"};
    other.Open();
    source.SetDataSet(&other); // another open dataset: the link hears it
    source.SetDataSet(nullptr);
    // Going from one open dataset to another gives a single "active" with no "inactive" before it.
    EXPECT_EQ(log, (Log{"active", "inactive", "active", "active", "inactive"}));
}

TEST_F(DataSet, AWrittenFieldShowsUntilTheRecordIsReadAgain)
{
    data.Open();
    TField* name = data.FieldByName("NAME");
    // Writes into the record buffer only; the row in data.rows keeps "one", which shows again
    // after moving away and back.
    name->SetAsString("uno");
    EXPECT_EQ(name->AsString(), "uno");
    EXPECT_EQ(data.ValueAt(0, name).AsString(), "uno"); // the current record's buffer
    data.Next();
    data.Prior();
    EXPECT_EQ(name->AsString(), "one");
}

TEST_F(DataSet, AViewerReadsOtherRecordsWithoutMoving)
{
    data.Open();
    data.Next();
    Log log;
    TDataSource source(nullptr);
    TRecordingLink link(log);
    link.SetDataSource(&source);
    source.SetDataSet(&data);
    TField* name = data.FieldByName("NAME");
    EXPECT_EQ(data.ValueAt(0, name).AsString(), "one");
    EXPECT_TRUE(data.ValueAt(1, name).IsNull());
    EXPECT_EQ(data.ValueAt(2, name).AsString(), "three");
    // Outside the rows the value is empty, which differs from the null that record 1 really holds.
    EXPECT_TRUE(data.ValueAt(3, name).IsEmpty());
    EXPECT_TRUE(data.ValueAt(-1, name).IsEmpty());
    EXPECT_EQ(data.RecNo(), 1);
    EXPECT_EQ(data.FieldByName("ID")->AsInteger(), 2);
    EXPECT_EQ(log, (Log{"active"})); // nothing moved
}

TEST_F(DataSet, ARecordThatCannotBeReadClosesTheDataSet)
{
    Log log;
    TDataSource source(nullptr);
    TRecordingLink link(log);
    link.SetDataSource(&source);
    source.SetDataSet(&data);
    // The dataset opens on row 0, then fails as Next reads row 1. It closes rather than stay on a
    // record it could not read, and the link hears "inactive" but no scroll.
    data.failAtRow = 1;
    data.Open();
    ExpectError([&] { data.Next(); }, "row 1 cannot be read");
    EXPECT_FALSE(data.Active());
    EXPECT_EQ(log, (Log{"active", "inactive"}));

    data.failAtRow = 0; // fails while opening
    ExpectError([&] { data.Open(); }, "row 0 cannot be read");
    EXPECT_FALSE(data.Active());
    // A failed opening also removes the fields it had already created.
    EXPECT_EQ(data.FieldCount(), 0);
}

TEST_F(DataSet, PersistentFieldsStayAndBindByName)
{
    // A field added before opening switches off the default ones, so ID gets none. "name" binds to
    // the column NAME, the second, and field numbers start at 1.
    TField* name = data.Fields().Add(CreateField("name", ftVariant, 0));
    data.Open();
    EXPECT_EQ(data.FieldCount(), 1);
    EXPECT_EQ(name->FieldNo(), 2);
    EXPECT_EQ(name->AsString(), "one");
    data.Close();
    EXPECT_EQ(data.FieldCount(), 1);
    // The field object outlives the closing but no longer has a record to read from.
    EXPECT_TRUE(name->IsNull());
}

TEST(DataSource, RefusesACircleAndForgetsWhatGoesAway)
{
    // A detail whose master source is fixed, to build chains.
    struct TDetail : TListDataSet {
        TDataSource* master = nullptr;
        TDataSource* GetDataSource() const override { return master; }
    };
    TDetail a, b;
    TDataSource sa(nullptr), sb(nullptr);
    sa.SetName("dsA");
    sa.SetDataSet(&a);
    b.master = &sa; // b is a detail of a
    sb.SetDataSet(&b);
    // The chain is followed from the source upward: sb shows b, b's master is sa, and sa shows a.
    // So both datasets are found from sb, but from sa only a.
    EXPECT_TRUE(b.IsLinkedTo(&sb));
    EXPECT_TRUE(a.IsLinkedTo(&sb));
    EXPECT_FALSE(b.IsLinkedTo(&sa));
    a.master = &sb; // a would be a detail of b: sa must refuse b's chain
    ExpectError([&] { sa.SetDataSet(&b); }, "dsA: Circular datalinks are not allowed");
    // Opens the ring of a, sb, b and sa again.
    a.master = nullptr;

    Log log;
    auto link = std::make_unique<TRecordingLink>(log);
    auto source = std::make_unique<TDataSource>(nullptr);
    auto data = std::make_unique<TListDataSet>();
    data->columns = {"X"};
    link->SetDataSource(source.get());
    source->SetDataSet(data.get());
    data->Open();
    // Destroying an open dataset closes it first, so the link hears "inactive", and the source
    // drops its pointer. The source in turn detaches its link when it goes.
    data.reset();
    EXPECT_EQ(source->DataSet(), nullptr);
    source.reset();
    EXPECT_EQ(link->DataSource(), nullptr);
    EXPECT_EQ(log, (Log{"active", "inactive"}));
}
