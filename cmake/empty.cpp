// Lets a static library made only of other libraries' objects be declared.
