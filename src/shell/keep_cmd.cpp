// Keeps the commands library non-empty.
