import { createApp } from 'vue'
import '../shared/tokens.css'
import '../shared/windowPage.css'
import './handmouse.css'
import HandMouse from './HandMouse.vue'
import { installErrorReporter } from '../shared/errorReporter'

const app = createApp(HandMouse)
installErrorReporter(app, 'handmouse')
app.mount('#app')
