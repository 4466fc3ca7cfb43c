#pragma once

// Puts the pickers the program has behind the filter boxes of the query
// windows (FormSeams::picker): the partner, employee and product pickers,
// the product class editor and the in/out type list. Called once at start-up.
namespace QueryPickers {

void install();

} // namespace QueryPickers
