/*
 * Checks the Assign protocol of TPersistent. A target's Assign handles the sources it knows and
 * passes every other source to the base Assign, which asks the source's AssignTo to do the work.
 * When neither side knows the other, an EConvertError names both classes; the messages show
 * Margins without its namespace.
 */
#include "vcl/TPersistent.h"

#include <gtest/gtest.h>

#include "vcl/Exception.h"

namespace gs {
class Margins : public TPersistent {
public:
    int Left = 0;
    void Assign(TPersistent* source) override
    {
        // Only another Margins is handled here; any other source, including nullptr, goes to the
        // base Assign.
        if (auto* m = dynamic_cast<Margins*>(source)) {
            Left = m->Left;
            return;
        }
        TPersistent::Assign(source);
    }
};
}  // namespace gs

namespace {

class Plain : public TPersistent {};

// Knows how to put itself into Margins, which does not know it.
class Exporter : public TPersistent {
protected:
    // Writes 7 into any Margins target. Every other target goes to the base AssignTo, which ends
    // in the assign error.
    void AssignTo(TPersistent* dest) override
    {
        if (auto* m = dynamic_cast<gs::Margins*>(dest)) {
            m->Left = 7;
            return;
        }
        TPersistent::AssignTo(dest);
    }
};

// Returns the EConvertError message, or a marker when no exception was raised.
std::wstring AssignMessage(TPersistent& dest, TPersistent* source)
{
    try {
        dest.Assign(source);
    } catch (const EConvertError& e) {
        return e.Message;
    }
    return L"(nothing raised)";
}

}  // namespace

TEST(TPersistentTest, AssignAsksTheSourceToAssignItselfWhenTheTargetDoesNotKnowIt)
{
    gs::Margins margins;
    Exporter exporter;
    margins.Assign(&exporter);
    EXPECT_EQ(margins.Left, 7);
}

TEST(TPersistentTest, AnAssignmentNobodyKnowsRaisesTheAssignError)
{
    gs::Margins margins;
    Plain plain;
    EXPECT_EQ(AssignMessage(margins, &plain), L"Cannot assign a Plain to a Margins");
    EXPECT_EQ(AssignMessage(plain, &margins), L"Cannot assign a Margins to a Plain");
    // A null source is named "nil" in the message.
    EXPECT_EQ(AssignMessage(margins, nullptr), L"Cannot assign a nil to a Margins");
}

TEST(TPersistentTest, ExceptionsCarryTheirMessageAsUtf8Too)
{
    EConvertError e(L"caf\u00e9");
    // what() gives the message as UTF-8, where é takes two bytes, while Message keeps the wide
    // string.
    EXPECT_STREQ(e.what(), "caf\xc3\xa9");
    EXPECT_EQ(e.Message, L"caf\u00e9");
}
