#pragma once
// The form designer: reads one XML form description and builds the pages and
// controls of a questionnaire frame from it, lays them out in rows, and keeps the
// link from every control back to its element. The frame creates the controls; the
// designer tells it which, and where they go.

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "System.h"

class IXMLNode;
class TComponent;
class TControl;
class TForm;
class TXMLDocument;
class TfmKladr;
class TfrEditFormDesigner;

// Names of controls compared without regard to the case of Latin letters.
struct TNameLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

// A registered control's element and its place number (the running count of
// controls in layout order, which also numbers "Unnamed" controls).
class TXmlObject : public TObject {
public:
    TXmlObject(IXMLNode* node, int placeNumber) : Node(node), PlaceNumber(placeNumber) {}
    IXMLNode* Node;
    int PlaceNumber;
};

// The modes of a control's value as text: compare with a text, read it, set it.
enum TValueAccess { vaCompare = 0, vaRead = 1, vaSet = 2 };
// Whose reading of a value: the rules read a masked edit once it is filled in and see a
// list without a choice as the empty text; the frame's field texts leave masked edits
// out, and a list without a choice matches nothing.
enum TValueReading { vrRules, vrFrame };

class TXmlFormDesigner {
public:
    // The designer of a questionnaire or search frame.
    TXmlFormDesigner(const std::string& fileName, TfrEditFormDesigner* frame);
    // The short-lived designer of the main window, which only reads the form's columns.
    TXmlFormDesigner(const std::string& fileName, TForm* owner);
    ~TXmlFormDesigner();
    TXmlFormDesigner(const TXmlFormDesigner&) = delete;
    TXmlFormDesigner& operator=(const TXmlFormDesigner&) = delete;

    // The form description's file, as it was opened.
    const std::string& FileName() const { return fileName_; }

    // The first build, then the layout passes; Layout does nothing unless building,
    // forced, or the frame's width changed since the last pass.
    void Build();
    void Layout(bool force);
    void BuildNodes(IXMLNode* element);
    TControl* CreateControl(int& kind);
    void SetControlBounds(TControl* control, int x, const std::vector<TControl*>& tall, int y);
    int ParseSize(IXMLNode* element, const std::string& attribute, TControl* control, int position, int fallback);
    // The width of a text in the frame's font.
    int TextWidth(const std::string& text);

    // The registry of controls and their elements.
    void RegisterControlNode(TControl* control);
    bool SelectControl(TComponent* control);
    IXMLNode* FindControlNode(TComponent* control);
    std::string GetControlAttribute(TComponent* control, const std::string& name);
    std::string GetAttribute(IXMLNode* element, const std::string& name) const;
    std::string GetAttribute(const std::string& name) const { return GetAttribute(CurrentNode, name); }
    bool HasAttribute(IXMLNode* element, const std::string& name) const;
    bool HasAttribute(const std::string& name) const { return HasAttribute(CurrentNode, name); }

    // The root's Db: 0 "ODBC", 1 "ORASOAP", 2 anything else.
    int GetDbMode() const;
    bool IsRequiredSoft() const;

    // Widens both lists with the form's record fields (the date fields also the second);
    // both come back sorted without regard to case, each name once.
    void ExtendColumnLists(std::vector<std::string>& columns, std::vector<std::string>& dateColumns);

    // A control's value as text, by its exact class, as the rules see it.
    bool AccessControlValue(TComponent* control, std::string& text, TValueAccess mode);
    // Compare and read only, in either reading; needs no designer.
    static bool ReadControlValue(TComponent* control, std::string& text, TValueAccess mode, TValueReading reading);
    // Whether a master's value (or the part Sub names: "start,length", from 1) equals the
    // value. The one matcher of the rules and of the frame's page skip test.
    static bool DepMatches(TComponent* control, const std::string& value, const std::string& sub);
    // Sets the value and, when it changed, notes the control as changed.
    void SetControlValue(TComponent* control, const std::string& text);
    void WriteRecordField(const std::string& name, const std::string& text);

    // The form's rules: applied to a control while the form is built, and run when the
    // frame reports that a control changed or was clicked. The Visible and Enabled
    // attributes apply; the rule elements come with the form's rules and do nothing yet.
    void ApplyDependencies(TComponent* control, const std::string& ruleSet);
    void RunEvents(TComponent* control, const std::string& eventSet);
    // The rule elements of one name under the current element decide the state a
    // control's attribute gave it.
    void ApplyRuleElements(const std::string& rule, TControl* control, bool& state);

    std::unique_ptr<TXMLDocument> Document;
    TfrEditFormDesigner* const Frame;
    std::map<std::string, std::unique_ptr<TXmlObject>, TNameLess> ControlNodes;
    std::set<std::string, TNameLess> RelayoutParents;
    int TopField = 0;
    int LeftField = 0;
    int LastWidth = 0;
    int LastHeight = 0;
    IXMLNode* CurrentNode = nullptr;
    std::vector<TControl*> ChangedControls;
    std::vector<TControl*> BuiltControls;
    bool Running = false;
    bool Building = false;
    bool RulesRunning = false;
    bool SqlPass = false;
    bool CheckFailedNoFocus = false;
    // The address dialog of the form's address rules, made when a rule first needs it
    // and kept (owned by the application) until the program ends.
    TfmKladr* KladrDialog = nullptr;

    // Tests measure texts with a width of their own; empty: the frame's font.
    static std::function<int(const std::string&)> TextWidthForTests;

private:
    void Open(const std::string& fileName, bool questionnaire);
    std::map<std::string, int> widths_; // the frame's font never changes
    IXMLNode* Root() const;
    void ExtendFrom(IXMLNode* element, std::vector<std::string>& columns, std::vector<std::string>& dateColumns);
    std::string fileName_;
};

// The text between the first open and the first close character, when both occur at
// different places; else the whole text.
std::string TextBetweenParens(char open, char close, const std::string& text);
