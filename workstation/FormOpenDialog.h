#pragma once
// The search and open dialog: the operator fills fields of the search form, gets the
// matching questionnaires from the server in a grid and chooses the one to open.

#include <memory>
#include <string>

#include "ActnList.h"
#include "ComCtrls.h"
#include "DBGrids.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"

class QObject;
class QPainter;
class QRect;
class TDataSource;
class THttpThread;
class TfrEditFormDesigner;

class TfmOpenDialog : public TForm {
    PLATFORM_CLASS(TfmOpenDialog)
public:
    explicit TfmOpenDialog(TComponent* owner);
    ~TfmOpenDialog() override;

    TGroupBox* GroupBox1 = nullptr;
    TDBGrid* dbTable = nullptr;
    TDataSource* dsTable = nullptr;
    TfrEditFormDesigner* Find = nullptr;
    TPanel* Panel1 = nullptr;
    TImage* Image2 = nullptr;
    TLabel* lbHelp = nullptr;
    TButton* bnRefresh = nullptr;
    TButton* bnOpen = nullptr;
    TButton* Button3 = nullptr;
    TStatusBar* StatusBar = nullptr;
    TActionList* ActionList1 = nullptr;
    TAction* aRefresh = nullptr;
    TAction* aOpen = nullptr;
    TAction* aClose = nullptr;

    // The search that runs now; none when idle.
    THttpThread* SearchThread = nullptr;

    // Shows the dialog modally; true when it closed with OK.
    bool Execute();
    // The title of the current row of the result; raises "Запись не выбрана!" without one.
    std::string SelectedTitle() const;
    // The grid's columns as the search reads them.
    std::string SearchSelectList() const;
    void SearchDone(TObject* sender);

    void aRefreshExecute(TObject* sender);
    void aOpenExecute(TObject* sender);
    void aCloseExecute(TObject* sender);
    void aRefreshUpdate(TObject* sender);
    void aOpenUpdate(TObject* sender);
    void aCloseUpdate(TObject* sender);
    void dbTableKeyDown(TObject* sender, int& key, unsigned shift);
    void FormKeyDown(TObject* sender, int& key, unsigned shift);
    void FormShow(TObject* sender);
    void FormClose(TObject* sender, TCloseAction& action);
    void FormResize(TObject* sender);
    void StatusBarDrawPanel(TStatusBar* bar, int panel, QPainter& canvas, const QRect& rect);
    void lbHelpClick(TObject* sender);
    void lbHelpMouseEnter(TObject* sender);
    void lbHelpMouseLeave(TObject* sender);

    void AlignControls() override;

private:
    void StorePlacement();
    void UpdateActions();
    // Sees the keys of the dialog's controls before they do.
    std::unique_ptr<QObject> keyPreview_;
    bool relayingOut_ = false;
};

extern TfmOpenDialog* fmOpenDialog;

// The local table of the search result.
extern const char* const SearchResultTable;
