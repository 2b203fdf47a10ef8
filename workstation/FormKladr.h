#pragma once
// The address dialog: a Russian postal address picked level by level (region, area, town
// or settlement, street, house) from the KLADR classifier tables in the program folder's
// "kladr" folder, or found from its postal index; given back as a record of 19
// comma-separated fields or composed after a template.

#include <string>

#include "ActnList.h"
#include "DBGrids.h"
#include "ExtCtrls.h"
#include "Forms.h"

class TDataSource;
class TDataSet;
class TQuery;

class TfmKladr : public TForm {
    PLATFORM_CLASS(TfmKladr)
public:
    explicit TfmKladr(TComponent* owner);
    ~TfmKladr() override;

    // The level of each edit is its Tag: index 0, region 1, area 2, town 3, street 4,
    // house, building and flat 5.
    TLabeledEdit* leIndex;
    TLabeledEdit* leRegion;
    TLabeledEdit* leArea;
    TLabeledEdit* leTown;
    TLabeledEdit* leStreet;
    TLabeledEdit* leDoma;
    TLabeledEdit* leKorpus;
    TLabeledEdit* leFlat;
    TStaticText* SocrRegion;
    TStaticText* SocrArea;
    TStaticText* SocrTown;
    TStaticText* SocrStreet;
    TDBGrid* grKladr;
    TButton* Button1;
    TButton* Button2;
    TActionList* ActionList1;
    TAction* aOk;
    TDataSource* dsKladr;
    TQuery* qrKladrCode;
    TQuery* qrStreetCode;
    TQuery* qrDomaCode;
    TQuery* qrKladrLocate;
    TQuery* qrKladrIndex;
    TQuery* qrStreetIndex;
    TQuery* qrDomaIndex;

    // Given by the caller before the dialog is shown; empty starts with an empty address.
    std::string AddressRecord;
    int Level = -1;
    std::string RegionCode = "00";   // 2 characters
    std::string AreaCode = "000";    // 3
    std::string TownCode = "000000"; // 6: city and settlement
    std::string StreetCode;          // 4
    bool Filling = false;  // edits are filled from a code: their enter and change handlers do nothing
    bool Matching = false; // a typed text is being matched
    bool Loading = false;  // no level is cleared

    // The address as its record, or "__EMPTY__" when its required parts are missing.
    std::string BuildAddressRecord();
    // The last address after a template of words and quoted literals joined by "+";
    // false when the dialog was not last closed with OK.
    bool ComposeAddress(const std::string& addressTemplate, std::string& text);
    // notFound: a level matches no classifier entry; missing: no region, area or town, or
    // no house. Answers whether either is set.
    bool CheckAddress(bool& notFound, bool& missing);
    void LoadRecord(const std::string& record);

    void ShowLevelList();
    void MatchTypedText(TCustomEdit* edit);
    void CompleteFromRow(TCustomEdit* edit, int typedLength);
    void TakeRow(int level);
    void ClearLevel(int level);
    void ClearLowerLevels();
    void FillHigherLevels();
    std::string FindCodeByIndex(const std::string& index);
    void FillFromCode(const std::string& code);
    bool HouseFound();
    bool HouseListed();
    bool HouseInRanges();
    static bool NumberInRange(int number, const std::string& range);

    void FormCreate(TObject* sender);
    void FormShow(TObject* sender);
    void FormClose(TObject* sender, TCloseAction& action);
    void leRegionEnter(TObject* sender);
    void leRegionChange(TObject* sender);
    void leRegionKeyDown(TObject* sender, int& key, unsigned shift);
    void leRegionExit(TObject* sender);
    void leTownExit(TObject* sender);
    void leDomaExit(TObject* sender);
    void leDomaKeyDown(TObject* sender, int& key, unsigned shift);
    void leIndexEnter(TObject* sender);
    void leIndexExit(TObject* sender);
    void leIndexKeyDown(TObject* sender, int& key, unsigned shift);
    void aOkExecute(TObject* sender);

private:
    TQuery* List() const;
    bool IsRed(const TLabeledEdit* edit) const;
    void SetRed(TCustomEdit* edit, bool red);
    bool LocateCode(TQuery* query, const std::string& code);
    std::string LocateName(const std::string& code, std::string& socr);
    void FillFromEntry(const std::string& code, TLabeledEdit* edit, TStaticText* socr);
    bool TownFound() const;
    void FindAreaNamedAsTown(const std::string& town);
    bool Entering(TObject* sender);
    bool Leaving(TObject* sender);

    // The edit entered last and not left for another control since. The platform also
    // tells an exit when the dialog hides or another window takes the focus, and an enter
    // when it comes back; the dialog lets those pass, as the original never sees them.
    TWinControl* entered_ = nullptr;
};
