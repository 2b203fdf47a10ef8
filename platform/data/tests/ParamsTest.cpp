/*
 * Tests the parameter list and single parameters: lookup by name, the error for a missing name,
 * the type a value brings with it, and copying. CreateParam returns a pointer into the list, which
 * the tests use to fill a parameter or to tell which one was found.
 */
#include <gtest/gtest.h>

#include "Classes.h"
#include "Params.h"

TEST(Params, FindsTheFirstOfANameWithoutRegardToCase)
{
    TParams params;
    TParam* first = params.CreateParam(ftUnknown, "Id", ptUnknown);
    // Names may repeat; a lookup returns the earliest, here "Id".
    params.CreateParam(ftUnknown, "ID", ptInput);
    params.CreateParam(ftUnknown, "name", ptUnknown);
    EXPECT_EQ(params.Count(), 3);
    EXPECT_EQ(params.FindParam("iD"), first);
    EXPECT_EQ(params.ParamByName("NAME"), params[2]);
    // The whole name must match, not just its beginning.
    EXPECT_EQ(params.FindParam("nam"), nullptr);
}

TEST(Params, AMissingNameNamesTheParameterAndTheOwner)
{
    TComponent named(nullptr);
    named.SetName("qrLookup");
    TComponent unnamed(nullptr);
    // The owner's name goes in front of the message only when there is an owner and it has a name.
    struct Case {
        const TComponent* owner;
        std::string message;
    } cases[] = {
        {nullptr, "Parameter 'X' not found"},
        {&unnamed, "Parameter 'X' not found"},
        {&named, "qrLookup: Parameter 'X' not found"},
    };
    for (const auto& c : cases) {
        TParams params(c.owner);
        try {
            params.ParamByName("X");
            ADD_FAILURE() << "no error";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Message, c.message);
        }
    }
}

TEST(Params, ValuesSetTheTypeAndCopiesAreDeep)
{
    // A parameter of unknown type takes the type of its value; null carries none, so the type
    // stays unknown.
    struct Case {
        Variant value;
        TFieldType type;
    } cases[] = {
        {Variant(int64_t(1)), ftLargeint},   {Variant(1.5), ftFloat},
        {Variant("x"), ftString},            {Variant::FromBytes("ab"), ftBlob},
        {Variant::FromDateTime(2), ftDateTime}, {Variant::Null(), ftUnknown},
    };
    for (const auto& c : cases) {
        TParam p("P", ftUnknown, ptUnknown);
        p.SetValue(c.value);
        EXPECT_EQ(p.DataType(), c.type);
        EXPECT_TRUE(p.Value() == c.value);
    }
    TParam typed("P", ftInteger, ptInput);
    // A declared type wins: the text "7" does not turn the parameter into a string.
    typed.SetValue(Variant("7"));
    EXPECT_EQ(typed.DataType(), ftInteger);
    EXPECT_EQ(typed.AsInteger(), 7);

    TParams a, b;
    a.CreateParam(ftUnknown, "A", ptInput)->SetAsInteger(3);
    // The length is given because the blob holds a zero byte, at which a plain literal would end.
    a.CreateParam(ftUnknown, "A", ptUnknown)->SetAsBlob(std::string("x\0y", 3));
    b.CreateParam(ftString, "old", ptUnknown);
    b.Assign(a);
    // Changed after Assign: had b shared its parameters with a, the checks below would see
    // "changed". The two entries named "A" also show that "old" was replaced and duplicates kept.
    a[0]->SetAsString("changed");
    ASSERT_EQ(b.Count(), 2);
    EXPECT_EQ(b[0]->Name(), "A");
    EXPECT_EQ(b[0]->DataType(), ftInteger);
    EXPECT_EQ(b[0]->ParamType(), ptInput);
    EXPECT_EQ(b[0]->AsInteger(), 3);
    EXPECT_EQ(b[1]->AsBlob(), std::string("x\0y", 3));
    EXPECT_TRUE(TParam("N", ftString, ptUnknown).IsNull());
}
