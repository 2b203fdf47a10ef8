#pragma once
// The kinds, states and notifications shared by datasets, fields, sources and links.

#include <string>

#include "System.h"

class TComponent;

enum TFieldType { ftUnknown, ftString, ftInteger, ftLargeint, ftFloat, ftDateTime, ftBlob, ftVariant };

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsOpening };

// What a dataset tells its data sources, and they their links.
enum TDataEvent {
    deFieldChange,   // info: the field
    deRecordChange,  // the current record's values changed
    deDataSetChange, // the records changed (first, last, position, refresh)
    deDataSetScroll, // info: the distance moved
    deLayoutChange,  // the fields changed
    deUpdateState,   // opened, closed, or the state changed
};

enum TGetMode { gmCurrent, gmNext, gmPrior };
enum TGetResult { grOK, grBOF, grEOF, grError };
enum TBlobStreamMode { bmRead, bmWrite, bmReadWrite };

// Raises EDatabaseError; a component with a name puts it, a colon and a blank in front.
[[noreturn]] void DatabaseError(const std::string& message, const TComponent* component = nullptr);
