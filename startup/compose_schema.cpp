// The configuration store's seams: the template game-data rows' XML form, carried enumerations
// and record check.
#include "gamedata/template_rows.h"
#include "schema/group_file.h"
#include "schema/xml_row.h"
#include "startup/composers.h"

namespace app {

void ComposeSchema() {
  // The configuration store resolves stored rows by type name in the generated pool: keep the
  // template rows' files linked in.
  static_cast<void>(gamedata::TemplateRowFiles());
  schema::xmlFormCheck.Fill(&gamedata::HasTemplateXmlForm);
  schema::xmlCarriedEnum.Fill(&gamedata::CarriedTemplateEnum);
  schema::groupRecordCheck.Fill(&gamedata::CheckTemplateRecord);
}

}  // namespace app
