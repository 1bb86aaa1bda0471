/*
 * Exercises CX2Element's tree editing on nodes built in memory. Children are owned through
 * unique_ptr and can be appended, inserted beside a sibling, detached, removed or unwrapped.
 * Attributes keep their order, and lookups take the first match. Write with the identity transform
 * shows each result as markup. Calls given a node that is not the receiver's child or attribute
 * report failure with false, null or -1. The tests also pin pre-order searches, kind changes, the
 * dump format, and that a very deep chain is destroyed without running out of stack.
 */
#include "x2/X2Element.h"
#include "x2/X2TransformIdentity.h"
#include "x2/X2Validator.h"

#include "x2/X2TestSupport.h"

#include <gtest/gtest.h>

namespace
{
// A text node holding the given characters.
std::unique_ptr<CX2Element> Text(const char* text)
{
    return std::make_unique<CX2Element>(CX2Element::Text, QString::fromLatin1(text));
}

// An element node with the given name and no children.
std::unique_ptr<CX2Element> Tag(const char* name)
{
    return std::make_unique<CX2Element>(QString::fromLatin1(name));
}

// The identity transform writes the tree as it stands. The write must succeed for the returned
// markup to be compared.
QString Html(const CX2Element& node)
{
    QString html;
    EXPECT_TRUE(node.Write(html, CX2TransformIdentity()));
    return html;
}
} // namespace

TEST(X2Element, ChildListInsertDetachAndRemove)
{
    CX2Element body(QStringLiteral("body"));
    // AppendChild takes ownership and returns a raw pointer to the node now held by the parent.
    // The pointer stays usable as a sibling anchor while the child remains in the list.
    CX2Element* p = body.AppendChild(Tag("p"));
    CX2Element* hr = body.AppendChild(Tag("hr"));
    EXPECT_TRUE(body.InsertChildBefore(Text("a"), p));
    EXPECT_TRUE(body.InsertChildAfter(Text("z"), hr));
    EXPECT_TRUE(body.InsertChildAfter(Text("m"), p));
    // The order traces as: p, hr; then a before p gives a p hr; z after hr gives a p hr z; m after
    // p gives a p m hr z. That puts hr at index 3. The void hr is written "<hr />" and the empty p
    // "<p></p>".
    EXPECT_EQ(Html(body), QStringLiteral("<body>a<p></p>m<hr />z</body>"));
    EXPECT_EQ(body.IndexOfChild(hr), 3);

    // The stranger belongs to no tree, so every call that needs it to be a child of body must
    // fail.
    CX2Element stranger(QStringLiteral("i"));
    EXPECT_FALSE(body.InsertChildBefore(Text("x"), &stranger));
    EXPECT_FALSE(body.InsertChildAfter(Text("x"), &stranger));
    EXPECT_EQ(body.IndexOfChild(&stranger), -1);
    EXPECT_EQ(body.DetachChild(&stranger), nullptr);
    EXPECT_FALSE(body.RemoveChild(&stranger));
    EXPECT_FALSE(body.UnwrapChild(&stranger));

    // DetachChild hands back ownership of the very node it took out, while RemoveChild destroys
    // hr. What remains is the text a, m, z, written together as "amz".
    std::unique_ptr<CX2Element> detached = body.DetachChild(p);
    ASSERT_EQ(detached.get(), p);
    EXPECT_TRUE(body.RemoveChild(hr));
    EXPECT_EQ(Html(body), QStringLiteral("<body>amz</body>"));
    body.RemoveAllChildren();
    EXPECT_EQ(body.GetChildCount(), 0);
}

TEST(X2Element, UnwrapPutsTheChildrenInPlaceInOrder)
{
    CX2Element p(QStringLiteral("p"));
    p.AppendChild(Text("<"));
    CX2Element* b = p.AppendChild(Tag("b"));
    b->SetAttribute(QStringLiteral("class"), QStringLiteral("x"));
    b->AppendChild(Text("1"));
    b->AppendChild(Tag("i"))->AppendChild(Text("2"));
    b->AppendChild(Text("3"));
    p.AppendChild(Text(">"));
    // UnwrapChild puts b's children where b stood, in order: "<", "1", <i>, "3", ">". That makes
    // five children. b's class attribute goes with b. The identity transform writes the text "<"
    // unescaped.
    EXPECT_TRUE(p.UnwrapChild(b));
    EXPECT_EQ(Html(p), QStringLiteral("<p><1<i>2</i>3></p>"));
    EXPECT_EQ(p.GetChildCount(), 5);

    // Unwrapping an element with no children only removes it, so the sixth child just appended
    // disappears and the count is back to five.
    CX2Element* empty = p.AppendChild(Tag("span"));
    EXPECT_TRUE(p.UnwrapChild(empty));
    EXPECT_EQ(p.GetChildCount(), 5);
}

TEST(X2Element, LookUpsAreExactAndPreOrder)
{
    CX2Element table(QStringLiteral("table"));
    CX2Element* tr = table.AppendChild(Tag("tr"));
    CX2Element* td1 = tr->AppendChild(Tag("td"));
    CX2Element* text = td1->AppendChild(Text("one"));
    CX2Element* td2 = tr->AppendChild(Tag("td"));
    td2->AppendChild(Text("two"));
    td2->AppendChild(std::make_unique<CX2Element>(CX2Element::Comment, QStringLiteral("note")));

    // FindElementByName tests the receiver itself first, compares names case-sensitively, and
    // returns the first match in pre-order, so td1 comes before td2.
    EXPECT_EQ(table.FindElementByName(QStringLiteral("table")), &table);
    EXPECT_EQ(table.FindElementByName(QStringLiteral("td")), td1);
    EXPECT_EQ(table.FindElementByName(QStringLiteral("TD")), nullptr);
    // FindParent searches the subtree below the receiver. The receiver has no parent inside its
    // own subtree, so asking for it gives null.
    EXPECT_EQ(table.FindParent(text), td1);
    EXPECT_EQ(table.FindParent(td2), tr);
    EXPECT_EQ(table.FindParent(&table), nullptr);
    // IsTagNamed is false for a text node, even against an empty name, and for a null pointer.
    EXPECT_TRUE(IsTagNamed(td1, QStringLiteral("td")));
    EXPECT_FALSE(IsTagNamed(text, QString()));
    EXPECT_FALSE(IsTagNamed(nullptr, QStringLiteral("td")));

    // AppendInnerText adds to what the string already holds, here ">". It gathers only text nodes,
    // so the comment "note" is left out.
    QString inner = QStringLiteral(">");
    table.AppendInnerText(inner);
    EXPECT_EQ(inner, QStringLiteral(">onetwo"));

    CX2Validator document;
    // The document's root gets a td with another td inside it, giving two matches under the root.
    document.GetRoot().AppendChild(Tag("td"))->AppendChild(Tag("td"));
    QList<CX2Element*> found;
    // FindElementsByName appends to the list instead of clearing it. The first call adds the two
    // document tds at indices 0 and 1. The second call, searching from table, adds td1 and td2 at
    // indices 2 and 3.
    document.FindElementsByName(found, QStringLiteral("td"));
    EXPECT_EQ(found.size(), 2);
    document.FindElementsByName(found, QStringLiteral("td"), &table);
    ASSERT_EQ(found.size(), 4);
    EXPECT_EQ(found[2], td1);
    EXPECT_EQ(found[3], td2);
}

TEST(X2Element, AttributesKeepOrderAndLookUpTakesTheFirst)
{
    CX2Element img(QStringLiteral("img"));
    // Two attributes of the same name are both kept, in the order they were appended.
    img.AppendAttribute(std::make_unique<CX2Attribute>(QStringLiteral("src"), QStringLiteral("a.png")));
    img.AppendAttribute(std::make_unique<CX2Attribute>(QStringLiteral("src"), QStringLiteral("b.png")));
    // The lookup takes the first attribute named "src" and compares names case-sensitively, so
    // "SRC" finds nothing and yields an empty value.
    EXPECT_EQ(img.GetAttributeValue(QStringLiteral("src")), QStringLiteral("a.png"));
    EXPECT_EQ(img.GetAttributeValue(QStringLiteral("SRC")), QString());
    // A new name is appended, putting alt at index 2 behind both src attributes. An existing name
    // is changed in place on its first match, and that same attribute is returned.
    CX2Attribute* alt = img.SetAttribute(QStringLiteral("alt"), QStringLiteral("x"));
    EXPECT_EQ(img.SetAttribute(QStringLiteral("src"), QStringLiteral("c.png")), img.GetAttribute(0));
    EXPECT_EQ(img.IndexOfAttribute(alt), 2);

    // The clone carries the name and value but is not in img's list, so indexing, removing and
    // detaching it all fail.
    const std::unique_ptr<CX2Attribute> copy = alt->Clone();
    EXPECT_EQ(copy->GetName(), QStringLiteral("alt"));
    EXPECT_EQ(copy->GetValue(), QStringLiteral("x"));
    EXPECT_EQ(img.IndexOfAttribute(copy.get()), -1);
    EXPECT_FALSE(img.RemoveAttribute(copy.get()));
    EXPECT_EQ(img.DetachAttribute(copy.get()), nullptr);

    // Valid indices are 0 to 2, so 3 and -1 are refused. Deleting index 1 drops the second src.
    // Detaching alt then leaves only the first src.
    EXPECT_FALSE(img.DeleteAttributeAt(3));
    EXPECT_FALSE(img.DeleteAttributeAt(-1));
    EXPECT_TRUE(img.DeleteAttributeAt(1));
    EXPECT_EQ(img.DetachAttribute(alt).get(), alt);
    EXPECT_EQ(img.GetAttributeCount(), 1);
    img.RemoveAllAttributes();
    EXPECT_EQ(img.GetAttributeCount(), 0);
}

// A node keeps a name or a text. The passes that turn an element into a text empty one and set the
// other, in either order, and a change of kind keeps what the node holds.
TEST(X2Element, NameAndTextChangeAsThePassesChangeThem)
{
    // Emptying the text and marking the node Empty leaves its name as it was.
    CX2Element node(QStringLiteral("span"));
    node.SetText(QString());
    node.SetKind(CX2Element::Empty);
    EXPECT_EQ(node.GetName(), QStringLiteral("span"));
    EXPECT_TRUE(node.GetText().isEmpty());

    // As a text node it holds no name and is written as its text alone.
    node.SetKind(CX2Element::Text);
    node.SetName(QString());
    node.SetText(QStringLiteral("[[[fc_3]]]"));
    EXPECT_TRUE(node.GetName().isEmpty());
    EXPECT_EQ(Html(node), QStringLiteral("[[[fc_3]]]"));
    // Clearing the name once more leaves the text untouched.
    node.SetName(QString());
    EXPECT_EQ(node.GetText(), QStringLiteral("[[[fc_3]]]"));

    // Back as an element named "a", the text it still holds is neither written as content nor
    // matched as a name by FindElementByName.
    node.SetKind(CX2Element::Element);
    node.SetName(QStringLiteral("a"));
    EXPECT_EQ(Html(node), QStringLiteral("<a></a>"));
    EXPECT_EQ(node.FindElementByName(QStringLiteral("[[[fc_3]]]")), nullptr);
}

TEST(X2Element, DeepTreeIsDeletedWithoutExhaustingTheStack)
{
    // Builds a chain 500,000 elements deep. Resetting the root deletes it all, and the test passes
    // only if that deletion does not use one stack frame per level. SUCCEED just records that the
    // test reached this point.
    auto root = std::make_unique<CX2Element>(QStringLiteral("div"));
    CX2Element* node = root.get();
    for (int i = 0; i < 500000; ++i)
        node = node->AppendChild(Tag("b"));
    root.reset();
    SUCCEED();
}

TEST(X2Element, DumpTreeListsEveryNodeIndented)
{
    CX2Element p(QStringLiteral("p"));
    p.SetAttribute(QStringLiteral("class"), QStringLiteral("a\"b"));
    p.AppendChild(Text("hi"));
    QString dump;
    // With the second argument true, attributes are listed, their values raw with the quote
    // unescaped. The prefix starts every line, each level indents by two more blanks, and a text
    // node shows as "<>". With false, only names appear.
    p.DumpTree(dump, true, QStringLiteral("-"));
    EXPECT_EQ(dump, QStringLiteral("-<p class=\"a\"b\">\n-  <>\n"));
    dump.clear();
    p.DumpTree(dump, false, QString());
    EXPECT_EQ(dump, QStringLiteral("<p>\n  <>\n"));
}
