// The application shell replaces this once the screens exist.
export function App() {
  return <h1>Veltrane</h1>;
}
