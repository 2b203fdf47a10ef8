#pragma once

#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

// The schema KVADU as the workstation sees it, and the demo data set.
namespace orawsv {

// Creates the schema's tables and views and the emulator's own tables in an empty database.
// The error messages of the column checks name the schema. Throws std::runtime_error.
void CreateSchema(sqlite3* db, std::string_view schema);

// Fills the dictionaries and a few questionnaires with pictures (not the demo account). Throws std::runtime_error.
void FillDemoData(sqlite3* db);

// How many questionnaires the demo data holds: the four with pictures and the old card system's.
int DemoQuestionnaireCount();

// The columns of the questionnaire view in their order, and the date columns among them.
const std::vector<std::string>& QuestionnaireColumns();
const std::vector<std::string>& QuestionnaireDateColumns();

}  // namespace orawsv
