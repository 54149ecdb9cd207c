// Placeholder source: the real code comes from the static library linked whole.
