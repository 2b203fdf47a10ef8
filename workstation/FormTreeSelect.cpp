#include "FormTreeSelect.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <QWidget>

#include "DataSet.h"
#include "DataSource.h"
#include "classApplicationStore.h"

namespace {
TNodeObject* ObjectOf(const TTreeNode* node) { return node ? static_cast<TNodeObject*>(node->Data) : nullptr; }
}

TfmTreeSelect::TfmTreeSelect(TComponent* owner, TDataSet* dataSet) : TForm(owner)
{
    SetName("fmTreeSelect");
    SetCaption("Выберите");
    TFont font = Font();
    font.Name = "Tahoma";
    font.Height = -11;
    SetFont(font);
    SetClientWidth(192);
    SetClientHeight(271);
    Widget()->setMinimumSize(192, 271);
    // No buttons in the title bar: the dialog ends through its own buttons and keys.
    Widget()->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    ActionList1 = new TActionList(this);
    ActionList1->SetName("ActionList1");
    aSelect = new TAction(ActionList1);
    aSelect->SetName("aSelect");
    aSelect->SetCaption("Выбрать");
    aSelect->SetHint("Выбрать текущий выделенный элемент списка");
    aSelect->OnExecute = [this](TObject* s) { aSelectExecute(s); };
    aSelect->OnUpdate = [this](TObject* s) { aSelectUpdate(s); };
    aCancel = new TAction(ActionList1);
    aCancel->SetName("aCancel");
    aCancel->SetCaption("Отменить");
    aCancel->SetHint("Отменить выбор из списка");
    aCancel->OnExecute = [this](TObject* s) { aCancelExecute(s); };

    Panel1 = new TPanel(this);
    Panel1->SetName("Panel1");
    Panel1->SetHeight(41);
    Panel1->SetParent(this);
    Panel1->SetAlign(alBottom);
    tvTree = new TTreeView(this);
    tvTree->SetName("tvTree");
    tvTree->SetParent(this);
    tvTree->SetAlign(alClient);
    tvTree->ReadOnly = true;
    tvTree->SetIndent(19);
    tvTree->OnDblClick = [this](TObject* s) { aSelectExecute(s); };
    tvTree->OnKeyDown = [this](TObject* s, int& key, unsigned shift) { tvTreeKeyDown(s, key, shift); };
    // A node that goes takes what it stands for along.
    tvTree->OnDeletion = [](TObject*, TTreeNode* node) {
        delete ObjectOf(node);
        node->Data = nullptr;
    };

    bnSelect = new TButton(this);
    bnSelect->SetName("bnSelect");
    bnSelect->SetParent(Panel1);
    bnSelect->SetBounds(8, 8, 84, 25);
    bnSelect->SetAction(aSelect);
    Button2 = new TButton(this);
    Button2->SetName("Button2");
    Button2->SetParent(Panel1);
    Button2->SetBounds(100, 8, 84, 25);
    Button2->SetAction(aCancel);
    Button2->Cancel = true;
    Button2->ModalResult = mrCancel;

    dsTreeData = new TDataSource(this);
    dsTreeData->SetName("dsTreeData");
    dsTreeData->SetDataSet(dataSet);

    OnShow = [this](TObject* s) { FormShow(s); };
    OnClose = [this](TObject* s, TCloseAction& action) { FormClose(s, action); };
    SetActiveControl(tvTree);
    if (dataSet) {
        try {
            BuildTree(dataSet);
        } catch (...) {
            // The tree view frees its nodes, not what they stand for.
            FreeNodeObjects();
            throw;
        }
    }
}

TfmTreeSelect::~TfmTreeSelect()
{
    OnShow = nullptr;
    OnClose = nullptr;
    // Here rather than in the form's OnDestroy, which runs once this class is gone.
    FormDestroy(this);
    FreeNodeObjects();
}

void TfmTreeSelect::BuildTree(TDataSet* dataSet)
{
    // Read from the first row, also when the dataset was open and had moved on.
    dataSet->Close();
    dataSet->Open();
    if (dataSet->FieldCount() < 4)
        DatabaseError("The tree needs four fields (key, identifier, parent, caption); the rows have " +
                          std::to_string(dataSet->FieldCount()),
                      dataSet);
    TTreeNodes& items = tvTree->Items();
    items.Clear();
    for (; !dataSet->Eof(); dataSet->Next()) {
        const std::string key = dataSet->Fields()[0]->AsString();
        const std::string id = dataSet->Fields()[1]->AsString();
        const std::string parentId = dataSet->Fields()[2]->AsString();
        const std::string caption = dataSet->Fields()[3]->AsString();
        // A child whose parent is not in the tree yet stands at the top.
        TTreeNode* parent = parentId.empty() ? nullptr : FindNode(parentId);
        auto object = std::make_unique<TNodeObject>(key, id);
        TTreeNode* node = items.AddChild(parent, caption);
        node->Data = object.release();
    }
}

TTreeNode* TfmTreeSelect::FindNode(const std::string& id) const
{
    for (TTreeNode* n = tvTree->Items().GetFirstNode(); n; n = n->GetNext())
        if (const TNodeObject* o = ObjectOf(n); o && o->Id == id)
            return n;
    return nullptr;
}

void TfmTreeSelect::KeepSubtree(const std::string& id)
{
    TTreeNodes& items = tvTree->Items();
    TTreeNode* kept = FindNode(id);
    // A node below the top comes up with its branch, its node objects handed over, so
    // that deleting its old ancestors takes nothing of it along.
    if (kept && kept->Parent()) {
        std::function<TTreeNode*(TTreeNode*, TTreeNode*)> copy = [&](TTreeNode* from, TTreeNode* parent) {
            TTreeNode* to = items.AddChild(parent, from->Text());
            to->Data = std::exchange(from->Data, nullptr);
            for (int i = 0; i < from->Count(); ++i)
                copy(from->Item(i), to);
            return to;
        };
        kept = copy(kept, nullptr);
    }
    // Each other top-level node goes once, with everything below it.
    std::vector<TTreeNode*> others;
    for (TTreeNode* n = items.GetFirstNode(); n; n = n->GetNext())
        if (!n->Parent() && n != kept)
            others.push_back(n);
    for (TTreeNode* n : others)
        n->Delete();
}

void TfmTreeSelect::SelectValue(const std::string& id) { tvTree->SetSelected(FindNode(id)); }

void TfmTreeSelect::aSelectUpdate(TObject*) { aSelect->SetEnabled(tvTree->Selected() != nullptr); }

void TfmTreeSelect::aSelectExecute(TObject*)
{
    aSelectUpdate(aSelect);
    if (!bnSelect->Enabled() || !aSelect->Enabled())
        return;
    TTreeNode* node = tvTree->Selected();
    if (!node)
        return;
    if (node->HasChildren()) {
        node->Expand(false);
        return;
    }
    if (const TNodeObject* o = ObjectOf(node))
        pickedKey_ = o->Key;
    pickedCaption_ = node->Text();
    SetModalResult(mrOk);
}

void TfmTreeSelect::aCancelExecute(TObject*) {}

void TfmTreeSelect::tvTreeKeyDown(TObject* sender, int& key, unsigned)
{
    if (key == VK_RETURN) {
        aSelectExecute(sender);
        key = 0;
    }
}

void TfmTreeSelect::FormShow(TObject*)
{
    if (ApplicationStore)
        ApplicationStore->RestoreFormPlacement(this);
}

void TfmTreeSelect::FormClose(TObject*, TCloseAction&)
{
    if (TDataSet* d = dsTreeData->DataSet())
        d->Close();
    FreeNodeObjects();
}

void TfmTreeSelect::FormDestroy(TObject*)
{
    if (ApplicationStore)
        ApplicationStore->SaveFormPlacement(this);
}

void TfmTreeSelect::FreeNodeObjects()
{
    for (TTreeNode* n = tvTree->Items().GetFirstNode(); n; n = n->GetNext()) {
        delete ObjectOf(n);
        n->Data = nullptr;
    }
}
