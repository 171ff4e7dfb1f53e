// Lua bindings of the two host collections that scripts make and fill themselves (module
// "System.Collections.Generic"): "List_string", a list of texts (std::vector<std::string>), and
// "Dictionary_string_object", a dictionary from text to any value (std::map<std::string,
// std::any>, the form the analytics records take).
//
// Scripts own what they make (`List_string.New()`, `List_string.New({'a', 'b'})`,
// `Dictionary_string_object.New()`). Indexes count from 0; an index out of range, a missing key
// read with get_Item and a key added twice raise a Lua error. A host parameter that takes a list
// of texts accepts a List_string as well as an array table. Dictionary values are kept as the
// event bus keeps script values (booleans, numbers, texts, 64-bit integers, and other Lua values
// as references). Main thread only.
#pragma once

namespace bridge {
class Binder;
}

namespace app {

void RegisterListString(bridge::Binder& b);
void RegisterDictionaryStringObject(bridge::Binder& b);

}  // namespace app
