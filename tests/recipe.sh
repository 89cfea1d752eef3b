# Sourced by the tests that run the README's recipes as printed: recipe NAME
# prints the code block that follows the line <!-- recipe: NAME --> in the
# README of the source folder $src.
recipe() {
  awk -v marker="<!-- recipe: $1 -->" '
    $0 == marker {found = 1; next}
    found && /^```/ {if (inside) exit; inside = 1; next}
    inside' "$src/README.md"
}
