// The configuration store's seams: the template game-data rows' XML form, carried enumerations
// and record check.
#include "gamedata/template_rows.h"
#include "schema/group_file.h"
#include "schema/xml_row.h"
#include "startup/composers.h"

namespace app {

void ComposeSchema() {
  // The configuration store resolves stored rows by type name in the generated pool, and the
  // template rows through their own descriptors, built when a row of theirs is read.
  schema::groupTypeLookup.Fill(&gamedata::FindRowClass);
  schema::xmlFormCheck.Fill(&gamedata::HasTemplateXmlForm);
  schema::xmlCarriedEnum.Fill(&gamedata::CarriedTemplateEnum);
  schema::groupRecordCheck.Fill(&gamedata::CheckTemplateRecord);
}

}  // namespace app
