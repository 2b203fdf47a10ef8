#pragma once
// The form designer: reads one XML form description and builds the pages and
// controls of a questionnaire frame from it, lays them out in rows, and keeps the
// link from every control back to its element. The frame creates the controls; the
// designer tells it which, and where they go.

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "System.h"

class IXMLNode;
class TComponent;
class TControl;
class TDataSet;
class TForm;
struct TFont;
class TSQLiteQuery;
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

// One recorded dependency: the rule, the control that depends, the control it depends on.
class TDependenciesObject : public TObject {
public:
    TDependenciesObject(std::string rule, std::string dependent, std::string master)
        : Rule(std::move(rule)), Dependent(std::move(dependent)), Master(std::move(master)) {}
    std::string Rule, Dependent, Master;
};

// The form's dependencies, by ",rule,dependent,master," without regard to case; a key
// added twice keeps its first entry.
class TDepsStore {
public:
    void Add(const std::string& rule, const std::string& dependent, const std::string& master);
    // The (rule, dependent) of every entry whose master is exactly that name, in key order.
    std::vector<std::pair<std::string, std::string>> CollectDependents(const std::string& master) const;
    size_t Count() const { return entries_.size(); }

private:
    std::map<std::string, std::unique_ptr<TDependenciesObject>, TNameLess> entries_;
};

// The modal choices a rule opens: the tree picker and the address dialog. The program
// shows the real windows; tests put in their own and answer them without a window.
class ITreeChoice {
public:
    virtual ~ITreeChoice() = default;
    virtual void KeepSubtree(const std::string& id) = 0;
    virtual void SelectValue(const std::string& id) = 0;
    // Shown modally; true when the operator chose a node.
    virtual bool Choose() = 0;
    virtual std::string PickedKey() const = 0;
    virtual std::string PickedCaption() const = 0;
};

class IAddressChoice {
public:
    virtual ~IAddressChoice() = default;
    // Shown modally over this address record; true on OK.
    virtual bool Choose(const std::string& addressRecord) = 0;
    virtual std::string AddressRecord() = 0;
    // The last accepted address after a template; false when the last choice was not OK.
    virtual bool ComposeAddress(const std::string& resultRule, std::string& text) = 0;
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
    // The text's width in a font of the control's own (a label's style or size), kept likewise.
    static int TextWidth(const TFont& font, const std::string& text);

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
    // frame reports that a control changed or was clicked.
    void ApplyDependencies(TComponent* control, const std::string& ruleSet);
    void RunEvents(TComponent* control, const std::string& eventSet);
    // The walk over the rule elements of one name under the current element: each rule's
    // default, then its first matching case, which ends the whole walk. The effect gets
    // the rule element, the case (null for the default) and the master.
    enum TRuleMatch { rmMaster, rmDependent };
    using TRuleEffect = std::function<void(IXMLNode* rule, IXMLNode* dep, TComponent* master)>;
    void ApplyRuleElements(const std::string& rule, TComponent* control, TRuleMatch match, const TRuleEffect& effect);
    TComponent* FindMaster(const std::string& rule, IXMLNode* element, const std::string& dependent);
    void RegisterDependency(const std::string& rule, const std::string& dependent, const std::string& master);
    std::vector<std::pair<std::string, std::string>> CollectDependents(const std::string& master) const;
    void RelayoutChildren(TComponent* control);

    // The SQL rules of the control's "sql" containers.
    bool RunGetRules(const std::string& rule, TComponent* control);
    bool RunActionRules(const std::string& rule, TComponent* control);
    bool ApplyGetRule(IXMLNode* element, TComponent* control);
    bool RunAction(IXMLNode* element, TComponent* control);
    bool RunFunction(IXMLNode* element, std::vector<std::string>& list, TComponent* control);
    enum TSqlDataset { sdLookup, sdTree };
    // The statement's first column of its first row. failed: the statement did not run.
    std::string RunSql(TComponent* control, IXMLNode* element, TSqlDataset kind, bool execute,
                       const std::string& statement, bool* failed = nullptr);
    void BindSqlParams(TSQLiteQuery* query, const std::string& names);
    void BindControlParams(TSQLiteQuery* query, const std::string& names);
    void CollectFieldParams(std::vector<std::string>& list, const std::string& names);
    void CollectControlParams(std::vector<std::string>& list, const std::string& names);
    bool SelectFromTree(IXMLNode* element, std::vector<std::string>& list, TComponent* control);
    bool SelectFromKladr(IXMLNode* element, std::vector<std::string>& list, bool show, TComponent* control);
    void ShowRuleError(const std::string& caption, const std::string& text);

    TDepsStore Dependencies;

    std::shared_ptr<const TXMLDocument> Document;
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
    // Tests answer the tree picker and the address dialog; empty: the real windows.
    static std::function<std::unique_ptr<ITreeChoice>(TDataSet* rows)> TreeChoiceForTests;
    static std::function<IAddressChoice*()> AddressChoiceForTests;
    // More changes than this in one event are rules changing values in a circle.
    static constexpr size_t MaxChangesPerEvent = 1000;

private:
    void ApplyVisibleRule(TControl* control);
    void ApplyEnableRule(TControl* control);
    bool RunSqlRules(const std::string& rule, TComponent* control, bool get);
    bool RuleMayRun(IXMLNode* container, IXMLNode* rule);
    IAddressChoice* AddressChoice();
    TSQLiteQuery* RuleQuery(TSqlDataset kind);
    std::unique_ptr<TSQLiteQuery> lookupQuery_, treeQuery_;
    std::set<std::string> badSubs_;
    std::unique_ptr<IAddressChoice> addressChoice_;
    void Open(const std::string& fileName, bool questionnaire);
    static std::shared_ptr<const TXMLDocument> ReadDescription(const std::string& fileName);
    // A number of the description inside its range; fallback when the text is no number.
    // Outside the range it is a fault of the description, named with the attribute and the file.
    int ReadNumber(IXMLNode* element, const std::string& attribute, const std::string& text, int min, int max,
                   int fallback) const;
    // Elements left out for a name another control already has, and those names, each once.
    std::set<const IXMLNode*> SkippedNodes;
    std::vector<std::string> DuplicateNames;
    void ReportDuplicateNames();
    std::string fontKey_; // the frame's font never changes
    IXMLNode* Root() const;
    void ExtendFrom(IXMLNode* element, std::vector<std::string>& columns, std::vector<std::string>& dateColumns);
    std::string fileName_;
};

// The value's characters that the pattern names: a to z stand for positions 1 to 26,
// any other character stands for itself ("1234567890", "ab-cd" gives "12-34").
std::string PickCharacters(const std::string& value, const std::string& pattern);
// Puts the Luhn check digit of all but the last character in the last one's place;
// 0 when it already was that digit, -1 otherwise and for a text that is empty or holds
// anything but digits (which is left as it was).
int SetLuhnCheckDigit(std::string& text);

// The text between the first open and the first close character, when both occur at
// different places; else the whole text.
std::string TextBetweenParens(char open, char close, const std::string& text);
