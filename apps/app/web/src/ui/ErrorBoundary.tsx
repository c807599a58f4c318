// A drawing failure shows its text instead of a blank page; "Try again" draws the screen anew.
import { Component, type ErrorInfo, type ReactNode } from 'react';
import { plainError } from './plain-error';
import { colors, primaryButton, sans } from './style';

interface State {
  failure: string | null;
}

export class ErrorBoundary extends Component<{ children: ReactNode }, State> {
  override state: State = { failure: null };

  static getDerivedStateFromError(error: unknown): State {
    return { failure: plainError(error) };
  }

  override componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error('the screen failed to draw', error, info.componentStack);
  }

  override render(): ReactNode {
    if (this.state.failure === null) return this.props.children;
    return (
      <div
        role="alert"
        id="screen-failure"
        style={{ fontFamily: sans, maxWidth: 520, margin: '80px auto', padding: '0 24px', color: colors.text }}
      >
        <h1 style={{ fontSize: 20 }}>Something went wrong on this screen.</h1>
        <p style={{ color: colors.red, overflowWrap: 'anywhere' }}>{this.state.failure}</p>
        <p style={{ color: colors.grey, fontSize: 14 }}>Your vault is unchanged.</p>
        <button type="button" style={primaryButton} onClick={() => this.setState({ failure: null })}>
          Try again
        </button>
      </div>
    );
  }
}
