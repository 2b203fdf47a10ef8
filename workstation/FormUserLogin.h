#pragma once
// The login dialog, the program's first window: the operator's name and password,
// then the server's language and the three dictionaries, loaded one after another.

#include <string>

#include "ActnList.h"
#include "ComCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"

class TDataSource;
class THttpThread;

class TfmUserLogin : public TForm {
    PLATFORM_CLASS(TfmUserLogin)
public:
    explicit TfmUserLogin(TComponent* owner);

    TLabel* Label1;
    TLabel* Label2;
    TImage* Image1;
    TEdit* edName;
    TEdit* edPassword;
    TButton* bnOk;
    TButton* bnCancel;
    TButton* bnSetting;
    TLabel* lbHelp;
    TImage* Image2;
    TStatusBar* StatusBar;
    TDataSource* dsLookup;
    TDataSource* dsTreeLookup;
    TDataSource* dsProductLookup;
    TActionList* ActionList1;
    TAction* aOk;
    TAction* aCancel;
    TAction* aSetting;

    // The dictionary load that runs now; none when idle.
    THttpThread* RunningLoad = nullptr;

    void FormShow(TObject* sender);
    void FormClose(TObject* sender, TCloseAction& action);
    void aOkUpdate(TObject* sender);
    void aCancelUpdate(TObject* sender);
    void bnOkClick(TObject* sender);
    void bnCancelClick(TObject* sender);
    void bnSettingClick(TObject* sender);
    void edNameKeyDown(TObject* sender, int& key, unsigned shift);
    void lbHelpClick(TObject* sender);
    void lbHelpMouseEnter(TObject* sender);
    void lbHelpMouseLeave(TObject* sender);

    void LoadDictionary();
    void LoadTreeDictionary();
    void LoadProductDictionary();
    void DictionaryLoaded(TObject* sender);
    void TreeDictionaryLoaded(TObject* sender);
    void ProductDictionaryLoaded(TObject* sender);

private:
    // Starts one load of the chain into its table.
    void StartLoad(const std::string& table, const std::string& select, void (TfmUserLogin::*done)(TObject*));
    // Binds a dictionary's source to its table and keeps its dataset open only with rows.
    void BindDictionary(TDataSource* source, const std::string& table);
    void EndLoad();
    // A name and a password, and no load running: what "ОК" needs.
    bool CanLogIn() const;
    // After a refused login: the cursor in the password, its text chosen to be typed over.
    void BackToPassword();
};

extern TfmUserLogin* fmUserLogin;

// The column lists of the three dictionary queries.
extern const std::string DictionaryColumns;
extern const std::string TreeDictionaryColumns;
extern const std::string ProductDictionaryColumns;
