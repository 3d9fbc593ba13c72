#pragma once
// unixODBC's headers stand on their own: nothing goes before them.
