#pragma once
// What a screen reader sees of the log view: a read-only multi-line text whose
// text, selection and character places come from the view itself.
namespace app {

// Registers the accessibility of every LogView once per process.
void installLogViewAccessibility();

}  // namespace app
