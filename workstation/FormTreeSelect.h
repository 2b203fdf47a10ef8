#pragma once
// The tree picker: the rows of a dataset (key, identifier, parent's identifier, caption)
// as a tree, of which the operator chooses one leaf.

#include <string>

#include "ActnList.h"
#include "ComCtrls.h"
#include "Forms.h"

class TDataSet;
class TDataSource;

// What each node of the tree stands for.
class TNodeObject {
public:
    TNodeObject(std::string key, std::string id) : Key(std::move(key)), Id(std::move(id)) {}
    std::string Key; // answered when the node is chosen
    std::string Id;  // what children name as their parent
};

class TfmTreeSelect : public TForm {
    PLATFORM_CLASS(TfmTreeSelect)
public:
    // Opens the dataset and builds the tree from its first four fields, read as texts.
    TfmTreeSelect(TComponent* owner, TDataSet* dataSet);
    ~TfmTreeSelect() override;

    TTreeView* tvTree;
    TPanel* Panel1;
    TButton* bnSelect;
    TButton* Button2;
    TActionList* ActionList1;
    TAction* aSelect;
    TAction* aCancel;
    TDataSource* dsTreeData;

    // Removes every node that is neither the node of that identifier nor below it.
    void KeepSubtree(const std::string& id);
    // Selects the node of that identifier; none when there is no such node.
    void SelectValue(const std::string& id);
    // The choice, after OK; empty until a node is chosen.
    const std::string& PickedKey() const { return pickedKey_; }
    const std::string& PickedCaption() const { return pickedCaption_; }

    // The first node, in the tree's order, of that identifier; null when none.
    TTreeNode* FindNode(const std::string& id) const;

    void aSelectExecute(TObject* sender);
    void aSelectUpdate(TObject* sender);
    void aCancelExecute(TObject* sender);
    void tvTreeKeyDown(TObject* sender, int& key, unsigned shift);
    void FormShow(TObject* sender);
    void FormClose(TObject* sender, TCloseAction& action);
    void FormDestroy(TObject* sender);

private:
    void BuildTree(TDataSet* dataSet);
    void FreeNodeObjects();
    std::string pickedKey_;
    std::string pickedCaption_;
};
