// The analysis library (simulation, net position, aggregate, expense, SPAN run, square-off and
// report windows). None of its windows is built yet; a library target needs one source file.
namespace quillon {}
